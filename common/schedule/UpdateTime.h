// The next publication time of the webcam program and the baby monitor: once at a fixed date
// and time, or the clock plus an interval of up to two units, carried into a calendar date.
// Read from the "UPDATE" section of the linking program's settings tree at every call; the
// clock is passed in so the schedule can be driven by a test.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace schedule {

struct UpdateTime {
    std::int16_t Year = 0;
    std::int16_t Month = 0;
    std::int16_t Day = 0;
    std::int16_t Hour = 0;
    std::int16_t Minute = 0;
    std::int16_t Second = 0;

    friend bool operator==(const UpdateTime &, const UpdateTime &) = default;
};

// "03-02-2027 at 01:30:00": two-digit fields, the year with at least yearDigits digits.
QString UpdateTimeText(const UpdateTime &time, int yearDigits = 4);

UpdateTime NextUpdateTime(const QString &application, const QDateTime &now);

// Whether the clock has reached the time: the same year, month, day, hour and minute with the
// second reached, or any later moment (a tick delayed past the minute still fires). A time
// that is no valid date never fires.
bool UpdateTimeReached(const UpdateTime &time, const QDateTime &now);

} // namespace schedule
