/*
 * Formats by the system's locale, asked anew at each call, so a default set with
 * QLocale::setDefault does not change these texts.
 */
#include "platform/basic/DateTimeText.h"

#include <QLocale>

namespace basic {

QString shortDateText(const QDate &date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString longTimeText(const QTime &time) {
    return QLocale::system().toString(time, QLocale::LongFormat);
}

QString todayText() {
    return shortDateText(QDate::currentDate());
}

QString nowTimeText() {
    return longTimeText(QTime::currentTime());
}

} // namespace basic
