// Dates and times as the programs show and store them: the user's short date and time
// formats, and the fixed forms the files use.
#pragma once

#include <QDateTime>
#include <QString>

namespace basic {

QString shortDateText(const QDate &date); // the user's short date format
QString longTimeText(const QTime &time);  // the user's time format
QString todayText();                      // shortDateText of today
QString nowTimeText();                    // longTimeText of now

} // namespace basic
