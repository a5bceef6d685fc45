// The baby monitor's settings tree: the two defaults of a key, numbers with and without their
// blank, junk where a number belongs, and a sealed password that cannot be opened.
#include "common/programsettings/ProgramSettings.h"
#include "monitor/MonitorSettings.h"
#include "tests/monitor/lunet/LunetFixture.h"

#include <gtest/gtest.h>

using namespace lunet_tests;
using monitor::ReadSite;

// Isolating the settings comes first because the defaults show only while a key is not stored. Two
// rows have different defaults for the two sites: SAVEACOPY reads "1" in the dialog but "0" in
// use, and SPEED reads "5" against "4".
TEST(LunetSettings, EachKeyHasTheDefaultOfItsReadingSite) {
    testing_support::isolateSettings();
    struct Row {
        const char *section;
        const char *key;
        const char *dialog;
        const char *use;
    };
    const Row rows[] = {
        {"IMAGE", "SAVEACOPY", "1", "0"},
        {"MODEM", "SPEED", "5", "4"},
        // The port opens at eight data bits and answers nobody until the user says so.
        {"MODEM", "DATABITS", "1", "1"},
        {"MODEM", "AUTOANSWER", "0", "0"},
        {"PREF", "PFR", "12", "12"},
        {"MODEM", "COM", "3", "3"},
        {"MODEM", "RINGS", "3", "3"},
        {"FTP", "BEEP", "YES", "YES"},
        {"LOAD", "OVERLAY", "NO", "NO"},
        {"UPDATE", "PARTI", "30", "30"},
        {"IMAGE", "FILENAME", "webcam.jpg", "webcam.jpg"},
        {"IMAGE", "TEXTCOLOR", "&H00FFFFFF&", "&H00FFFFFF&"},
        {"VFW", "INDEX", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        // Both defaults must be read before the write further down, which hides them for the rest
        // of the row.
        EXPECT_EQ(monitor::ReadMonitorKey(section, key, ReadSite::Dialog),
                  QLatin1String(row.dialog));
        EXPECT_EQ(monitor::ReadMonitorKey(section, key, ReadSite::Use), QLatin1String(row.use));
        // Once stored, the stored value is what both sites read.
        writeSetting(section, key, QStringLiteral(" 7"));
        // The blank before the 7 comes back as well: this read gives the stored text as it is,
        // untrimmed.
        EXPECT_EQ(monitor::ReadMonitorKey(section, key, ReadSite::Dialog), QStringLiteral(" 7"));
        EXPECT_EQ(monitor::ReadMonitorKey(section, key, ReadSite::Use), QStringLiteral(" 7"));
    }
    // This default is built by a call, so it is compared here and not kept among the literal rows.
    EXPECT_EQ(monitor::ReadMonitorKey(QStringLiteral("IMAGE"), QStringLiteral("TEXTSTRING"),
                                      ReadSite::Use),
              monitor::ProgramTitle());
}

TEST(LunetSettings, NumbersAndFlagsReadAsTheProgramReadsThem) {
    testing_support::isolateSettings();
    struct Row {
        const char *stored;
        double number;
        bool flag;
    };
    // The flag is true only where the number is exactly 1, so "2" and "-1" are both false. Leading
    // digits count and the rest is dropped: "1abc" reads as 1 and is therefore true, while "abc"
    // has none and reads as 0. The &H form is hexadecimal: FFFFFF gives 16777215.
    const Row rows[] = {
        {" 12", 12, false}, {"12", 12, false},
        {" 1", 1, true},    {"1", 1, true},
        {"2", 2, false},    {"abc", 0, false},
        {"", 0, false},     {"1abc", 1, true},
        {"-1", -1, false},  {"&H00FFFFFF&", 16777215, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        // Each row overwrites the same key, so no row depends on the one before it.
        writeSetting(QStringLiteral("PREF"), QStringLiteral("BEEP"),
                     QString::fromLatin1(row.stored));
        EXPECT_EQ(monitor::MonitorNumber(QStringLiteral("PREF"), QStringLiteral("BEEP"),
                                         QStringLiteral("0")),
                  row.number);
        EXPECT_EQ(monitor::MonitorFlag(QStringLiteral("PREF"), QStringLiteral("BEEP"),
                                       QStringLiteral("0")),
                  row.flag);
    }
    // A positive number is written with a blank in front, the form that the " 12" row reads back
    // as 12.
    EXPECT_EQ(programsettings::SignedNumberText(12), QStringLiteral(" 12"));
}

TEST(LunetSettings, AnUnreadablePasswordIsNeverAnEmptyOne) {
    testing_support::isolateSettings();
    // With nothing stored the optional holds an empty string, which differs from std::nullopt. A
    // caller that treats the two alike would take an unreadable password for no password.
    EXPECT_EQ(monitor::ReadMonitorPassword(), std::optional<QString>(QString()));
    programsettings::WriteProtectedSetting(monitor::MonitorApplication, QStringLiteral("PREF"),
                                           QStringLiteral("PASSWORD"), QStringLiteral("sesame"));
    EXPECT_EQ(monitor::ReadMonitorPassword(), std::optional<QString>(QStringLiteral("sesame")));
    // The plain read shows what is really stored, which must not be the password's own text.
    EXPECT_NE(readSetting(QStringLiteral("PREF"), QStringLiteral("PASSWORD")),
              QStringLiteral("sesame"));
    // Sealed for another user, or damaged: the value cannot be opened.
    for (const char *stored : {"c2VzYW1l", "not base64 !"}) {
        SCOPED_TRACE(stored);
        // Written directly, not through WriteProtectedSetting, so the value was never sealed.
        writeSetting(QStringLiteral("PREF"), QStringLiteral("PASSWORD"),
                     QString::fromLatin1(stored));
        EXPECT_EQ(monitor::ReadMonitorPassword(), std::nullopt);
    }
}
