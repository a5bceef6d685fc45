/*
 * Pins down how settings are turned into text and back: numbers, plain values and sealed
 * passwords. Numbers are written with a place for the sign and read by a lenient parser that must
 * take that form back. Plain and protected values share one store, so the tests can look at the
 * sealed text, or damage it, beneath the protected functions.
 */
#include "common/programsettings/ProgramSettings.h"

#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace programsettings;

// Blanks, tabs and line breaks are skipped even between digits, so "\t-3\n0" gives -30. Reading
// stops at the first character that does not fit, and no digits give 0. Hex is taken as a signed
// 32-bit value: &HFFFFFFFF is -1.
TEST(ProgramSettings, LeadingNumberReadsEveryStoredForm) {
    struct Row {
        QString text;
        double value;
    } const rows[] = {
        {"&H00FFFFFF&", 16777215},
        {"&hff", 255},
        {"&O17", 15},
        {"&HFFFFFFFF", -1},
        {" 255", 255},
        {"1 2", 12},
        {"\t-3\n0", -30},
        {"1.0", 1},
        {" 1.5e2x", 150},
        {"yes", 0},
        {"", 0},
        {"&H", 0},
        {"12abc", 12},
        {"&HG1", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_DOUBLE_EQ(LeadingNumber(r.text), r.value);
    }
}

TEST(ProgramSettings, SignedNumberTextLeavesRoomForTheSign) {
    struct Row {
        double number;
        QString text;
    } const rows[] = {{1, " 1"},  {30, " 30"},           {0, " 0"},
                      {-1, "-1"}, {2010005, " 2010005"}, {4845.5, " 4845.5"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(SignedNumberText(r.number), r.text);
        EXPECT_DOUBLE_EQ(LeadingNumber(SignedNumberText(r.number)), r.number);
    }
}

TEST(ProgramSettings, ApplicationNamesMatchInAnyCase) {
    WriteSetting("Velstro", "Device", "System", "SCR");
    EXPECT_EQ(ReadSetting("VELSTRO", "DEVICE", "system", "VFW"), "SCR");
    WriteSetting("VELSTRO", "Device", "ID", "");
    EXPECT_EQ(ReadSetting("Velstro", "Device", "ID", "0"), "") << "an empty value is no default";
}

TEST(ProgramSettings, PasswordsAreSealedAndAnUnreadableOneIsNeverEmpty) {
    WriteProtectedSetting("VELSTRO", "FTP", "PASSWORD00001", "s3cret pass");
    const QString stored = settings::getSetting("VELSTRO", "FTP", "PASSWORD00001");
    EXPECT_FALSE(stored.contains("s3cret"));
    EXPECT_EQ(ReadProtectedSetting("VELSTRO", "FTP", "PASSWORD00001"), QString("s3cret pass"));

    // A missing password reads as empty text, whereas a damaged one below must give nullopt;
    // callers depend on that difference.
    EXPECT_EQ(ReadProtectedSetting("VELSTRO", "FTP", "PASSWORD00099"), QString());
    WriteProtectedSetting("VELSTRO", "PREF", "PASSWORD", "");
    EXPECT_EQ(ReadProtectedSetting("VELSTRO", "PREF", "PASSWORD"), QString());

    // Cutting four characters off the sealed text removes one whole base64 group, so it still
    // decodes and only the unsealing can notice the loss.
    for (const QString &damaged :
         std::vector<QString>{"not base64 !", "AAAA", stored.left(stored.size() - 4)}) {
        SCOPED_TRACE(damaged.toStdString());
        settings::saveSetting("VELSTRO", "PREF", "PASSWORD", damaged);
        EXPECT_EQ(ReadProtectedSetting("VELSTRO", "PREF", "PASSWORD"), std::nullopt);
    }
}

} // namespace
