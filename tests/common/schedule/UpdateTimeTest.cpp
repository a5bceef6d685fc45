/*
 * Checks when the next upload is due, how that moment is recognised and how it is printed. The
 * settings under UPDATE choose between adding an interval to the given time and returning a stored
 * moment. The result is a plain set of calendar fields, which can hold a date that does not exist,
 * so the check for "reached" has to cope with one. The tests share one application name, and what
 * one writes is still there for the next.
 */
#include "common/schedule/UpdateTime.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

namespace {

using schedule::UpdateTime;

const QString App = QStringLiteral("VELSTRO");

// TYPE 1 selects interval mode; without it the four interval values would not be used.
void setInterval(const char *unitI, const char *partI, const char *unitII, const char *partII) {
    programsettings::WriteSetting(App, "UPDATE", "TYPE", " 1");
    programsettings::WriteSetting(App, "UPDATE", "UNITI", unitI);
    programsettings::WriteSetting(App, "UPDATE", "PARTI", partI);
    programsettings::WriteSetting(App, "UPDATE", "UNITII", unitII);
    programsettings::WriteSetting(App, "UPDATE", "PARTII", partII);
}

QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The second amount depends on the first unit: days take hours, minutes take seconds. For "59 days
// 12 hours", 31 January 12:00 plus 59 days is 31 March 12:00, and 12 hours more give 1 April
// 00:00. With an unknown first unit the second amount is dropped as well, so the time stays as it
// was.
TEST(NextUpdateTime, AddsTheIntervalAndCarriesIntoTheCalendar) {
    struct Row {
        const char *name, *unitI, *partI, *unitII, *partII;
        QDateTime now;
        UpdateTime next;
    } const rows[] = {
        {"1 day 2 hours", "0", " 1", "0", " 2", at(2027, 2, 28, 23, 30, 0), {2027, 3, 2, 1, 30, 0}},
        {"30 s over the year",
         "3",
         "30",
         "0",
         "0",
         at(2026, 12, 31, 23, 59, 50),
         {2027, 1, 1, 0, 0, 20}},
        {"59 days 12 hours",
         "0",
         "59",
         "0",
         "12",
         at(2027, 1, 31, 12, 0, 0),
         {2027, 4, 1, 0, 0, 0}},
        {"leap 2028", "0", "1", "0", "0", at(2028, 2, 28, 8, 0, 0), {2028, 2, 29, 8, 0, 0}},
        {"no leap 2100", "0", "1", "0", "0", at(2100, 2, 28, 8, 0, 0), {2100, 3, 1, 8, 0, 0}},
        {"no leap 2027", "0", "1", "0", "0", at(2027, 2, 28, 8, 0, 0), {2027, 3, 1, 8, 0, 0}},
        {"minutes take seconds whatever UNITII",
         "2",
         "1",
         "7",
         "5",
         at(2027, 1, 1, 0, 0, 0),
         {2027, 1, 1, 0, 1, 5}},
        {"hours with an unknown second unit",
         "1",
         "1",
         "2",
         "5",
         at(2027, 1, 1, 0, 0, 0),
         {2027, 1, 1, 1, 0, 0}},
        {"unknown first unit adds nothing",
         "9",
         "5",
         "0",
         "5",
         at(2027, 1, 1, 0, 0, 0),
         {2027, 1, 1, 0, 0, 0}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        setInterval(r.unitI, r.partI, r.unitII, r.partII);
        EXPECT_EQ(schedule::NextUpdateTime(App, r.now), r.next);
    }
}

TEST(NextUpdateTime, DefaultsPublishEveryThirtySeconds) {
    // Removes what earlier tests stored, since only absent keys bring out the defaults. Then
    // 10:00:45 plus 30 seconds carries into the next minute, 10:01:15.
    for (const char *key : {"TYPE", "UNITI", "PARTI", "UNITII", "PARTII"})
        settings::deleteSetting(App, "UPDATE", key);
    const UpdateTime expected{2027, 5, 4, 10, 1, 15};
    EXPECT_EQ(schedule::NextUpdateTime(App, at(2027, 5, 4, 10, 0, 45)), expected);
}

TEST(NextUpdateTime, FixedModeReturnsTheStoredMomentUnchecked) {
    programsettings::WriteSetting(App, "UPDATE", "TYPE", "none"); // no number: fixed mode
    const char *values[][2] = {{"YEAR", " 2027"}, {"MONTH", " 4"}, {"DAY", " 31"},
                               {"HOUR", " 7"},    {"MINUTE", "5"}, {"SECOND", " 9.5"}};
    for (const auto &v : values)
        programsettings::WriteSetting(App, "UPDATE", v[0], v[1]);
    // The given time, 2030, plays no part in fixed mode. The fields come back as stored, 31 April
    // included, with the second 9.5 rounded to 10.
    const UpdateTime stored = schedule::NextUpdateTime(App, at(2030, 1, 1, 0, 0, 0));
    EXPECT_EQ(stored, (UpdateTime{2027, 4, 31, 7, 5, 10}));
    // 2030 lies well after the stored year, so only the impossible date can account for the
    // refusal.
    EXPECT_FALSE(schedule::UpdateTimeReached(stored, at(2030, 1, 1, 0, 0, 0)))
        << "a date that does not exist never fires";
}

// The moment is compared as a whole, not field by field: 3 March 00:00 counts as reached although
// its hour is below 1, and the same day and time in 2026 does not.
TEST(UpdateTime, ReachedOnTheSecondOrAnyTimeLater) {
    const UpdateTime t{2027, 3, 2, 1, 30, 0};
    struct Row {
        QDateTime now;
        bool reached;
    } const rows[] = {
        {at(2027, 3, 2, 1, 29, 59), false}, {at(2027, 3, 2, 1, 30, 0), true},
        {at(2027, 3, 2, 1, 30, 59), true},  {at(2027, 3, 2, 2, 45, 0), true},
        {at(2027, 3, 3, 0, 0, 0), true},    {at(2026, 3, 2, 1, 30, 0), false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.now.toString().toStdString());
        EXPECT_EQ(schedule::UpdateTimeReached(t, r.now), r.reached);
    }
}

// The year width is a minimum. Width 2 still prints 2027 in full, and the default pads 999 to
// 0999.
TEST(UpdateTime, TextHasTwoDigitFieldsAndTheAskedYearWidth) {
    const UpdateTime t{2027, 3, 2, 1, 30, 0};
    EXPECT_EQ(schedule::UpdateTimeText(t), "03-02-2027 at 01:30:00");
    EXPECT_EQ(schedule::UpdateTimeText(t, 2), "03-02-2027 at 01:30:00");
    EXPECT_EQ(schedule::UpdateTimeText(UpdateTime{999, 12, 31, 23, 59, 59}),
              "12-31-0999 at 23:59:59");
}

} // namespace
