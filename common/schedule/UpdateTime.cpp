/*
 * Computes the next publication moment from the stored schedule and tells whether the clock has
 * reached it. NextUpdateTime starts from the passed clock, then either replaces it with stored
 * fixed fields or adds an interval and carries the overflow upwards. The arithmetic runs in
 * doubles, as stored numbers may be fractional or large, and is narrowed to 16-bit fields at the
 * end. No state is kept between calls, so a caller must hold on to an interval's result: asking
 * again later gives a later time.
 */
#include "common/schedule/UpdateTime.h"

#include "common/programsettings/ProgramSettings.h"

#include <cmath>

namespace schedule {

namespace {

using programsettings::LeadingNumber;
using programsettings::ReadSetting;

constexpr double Days = 0, Hours = 1, Minutes = 2, Seconds = 3;

struct Fields {
    double year, month, day, hour, minute, second;
};

// Gives 0 for a month that is not a whole number from 1 to 12; carryOnce then leaves the day
// alone.
double monthLength(double year, double month) {
    const int m = static_cast<int>(month);
    if (m != month || m < 1 || m > 12) return 0;
    if (m == 2) {
        const auto y = static_cast<long long>(year);
        const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
        return leap ? 29 : 28;
    }
    return (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
}

// Moves the day on by at most one month, so the caller repeats it until it answers false. Day 71
// of January becomes day 40 of February, then day 12 of March in a common year.
bool carryOnce(Fields &f) {
    bool carried = false;
    auto carry = [&carried](double &low, double &high, double limit) {
        if (low <= limit - 1) return;
        // 75 seconds add 1 minute and leave 15.
        high += std::floor(low / limit);
        low = std::fmod(low, limit);
        carried = true;
    };
    carry(f.second, f.minute, 60);
    carry(f.minute, f.hour, 60);
    carry(f.hour, f.day, 24);
    const double length = monthLength(f.year, f.month);
    if (length > 0 && f.day > length) {
        f.month += 1;
        f.day -= length;
        carried = true;
    }
    if (f.month > 12) {
        f.year += 1;
        f.month -= 12;
        carried = true;
    }
    return carried;
}

// unitII counts from the unit just below unitI: under Days, 0 is hours, 1 minutes and 2 seconds;
// under Hours, 0 is minutes and 1 seconds. Minutes take partII as seconds whatever unitII says,
// and Seconds ignore it.
void addInterval(Fields &f, double unitI, double unitII, double partI, double partII) {
    if (unitI == Days) {
        f.day += partI;
        if (unitII == 0)
            f.hour += partII;
        else if (unitII == 1)
            f.minute += partII;
        else if (unitII == 2)
            f.second += partII;
    } else if (unitI == Hours) {
        f.hour += partI;
        if (unitII == 0)
            f.minute += partII;
        else if (unitII == 1)
            f.second += partII;
    } else if (unitI == Minutes) {
        f.minute += partI;
        f.second += partII;
    } else if (unitI == Seconds) {
        f.second += partI;
    }
}

// An out-of-range value becomes 0. As a year, month or day that makes no valid date, so
// UpdateTimeReached answers false.
std::int16_t whole(double value) {
    const double rounded = std::nearbyint(value);
    if (rounded < -32768 || rounded > 32767) return 0;
    return static_cast<std::int16_t>(rounded);
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString UpdateTimeText(const UpdateTime &time, int yearDigits) {
    return twoDigits(time.Month) + QLatin1Char('-') + twoDigits(time.Day) + QLatin1Char('-') +
           QStringLiteral("%1").arg(time.Year, yearDigits, 10, QLatin1Char('0')) +
           QStringLiteral(" at ") + twoDigits(time.Hour) + QLatin1Char(':') +
           twoDigits(time.Minute) + QLatin1Char(':') + twoDigits(time.Second);
}

UpdateTime NextUpdateTime(const QString &application, const QDateTime &now) {
    const auto read = [&application](const char *key, const QString &defaultValue) {
        return LeadingNumber(
            ReadSetting(application, QStringLiteral("UPDATE"), QLatin1String(key), defaultValue));
    };
    const QDate date = now.date();
    const QTime clock = now.time();
    Fields f{double(date.year()),  double(date.month()),   double(date.day()),
             double(clock.hour()), double(clock.minute()), double(clock.second())};
    // A fixed time is rounded but not carried: 75 seconds stay 75, and UpdateTimeReached then
    // refuses the time.
    if (read("TYPE", QStringLiteral("1")) == 0) {
        f = {read("YEAR", QString::number(date.year())),
             read("MONTH", QString::number(date.month())),
             read("DAY", QString::number(date.day())),
             read("HOUR", QString::number(clock.hour())),
             read("MINUTE", QString::number(clock.minute())),
             read("SECOND", QString::number(clock.second()))};
    } else {
        // With nothing stored the interval is 30 seconds.
        addInterval(f, read("UNITI", QStringLiteral("3")), read("UNITII", QStringLiteral("0")),
                    read("PARTI", QStringLiteral("30")), read("PARTII", QStringLiteral("0")));
        // Rounded before the carries, which work on whole numbers: 1.5 hours added to 10 gives
        // 11.5, which becomes 12.
        f = {std::nearbyint(f.year), std::nearbyint(f.month),  std::nearbyint(f.day),
             std::nearbyint(f.hour), std::nearbyint(f.minute), std::nearbyint(f.second)};
        // Bounded: a day count beyond any real interval must not hold the program.
        for (int pass = 0; pass < 100000 && carryOnce(f); ++pass) {
        }
    }
    return {whole(f.year), whole(f.month),  whole(f.day),
            whole(f.hour), whole(f.minute), whole(f.second)};
}

bool UpdateTimeReached(const UpdateTime &time, const QDateTime &now) {
    const QDate date(time.Year, time.Month, time.Day);
    const QTime clock(time.Hour, time.Minute, time.Second);
    if (!date.isValid() || !clock.isValid()) return false;
    return QDateTime(date, clock, now.timeSpec()) <= now;
}

} // namespace schedule
