/*
 * Checks the two encodings and the stored numbers that steer the second one. Mode 1 writes each
 * character as a three-digit decimal code; mode 2 adds a shift to the code and takes a wrap value
 * off when the sum passes 255; other modes give an empty string. Shift and wrap are read from the
 * settings store when a call is made, so a test saves them first and then encodes.
 */
#include "common/windowsapi/WindowsAPI.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace windowsapi;

class EncodeStringTest : public ::testing::Test {
protected:
    // The store is pointed at this test's own temporary folder before anything is read. Each test
    // gets a new fixture, so a shift saved by one does not reach the next.
    void SetUp() override { qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8()); }
    testing_support::TempFolder folder;
};

TEST_F(EncodeStringTest, EncodesByModeWithTheDefaultShift) {
    struct Row {
        int mode;
        QString text;
        QString expected;
    };
    const Row rows[] = {
        {1, "abc", "097098099"},
        {1, "A", "065"},
        {1, QString(QChar(0)) + QChar(255), "000255"},
        {1, "", ""},
        {2, "", ""},
        {3, "abc", ""},
        {0, "abc", ""},
        {-1, "abc", ""},
        {2, "abc", "nop"},                             // 97 + 13 ...
        {2, QString(QChar(242)), QString(QChar(255))}, // the last code that does not wrap
        {2, QString(QChar(243)), QString(QChar(0))},   // 256 wraps to 0
        {2, QString(QChar(0x20AC)), "L"},              // not in Latin-1: encoded as "?" (63 + 13)
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1 text %2").arg(r.mode).arg(r.text).toStdString());
        EXPECT_EQ(EncodeString(r.mode, r.text), r.expected);
    }
}

TEST_F(EncodeStringTest, ShiftAndWrapComeFromTheStore) {
    settings::saveSetting("MORVANEL", "EncodeString", "Shift", "1");
    settings::saveSetting("MORVANEL", "EncodeString", "Wrap", "200");
    EXPECT_EQ(EncodeString(2, "abc"), "bcd");
    EXPECT_EQ(EncodeString(2, QString(QChar(255))), QString(QChar(56))); // 256 - 200

    // A wrap too small leaves the code above 255: the whole call gives "", not a prefix.
    settings::saveSetting("MORVANEL", "EncodeString", "Wrap", "0");
    // 255 + 1 - 0 is still 256, which does not fit a character, so "bc" from the first two letters
    // is dropped too.
    EXPECT_EQ(EncodeString(2, QString("ab") + QChar(255)), "");

    // A negative result is refused the same way.
    settings::saveSetting("MORVANEL", "EncodeString", "Shift", "-100");
    // 97 - 100 is -3 and is refused, while 122 - 100 is 22 and passes: a negative shift is itself
    // allowed.
    EXPECT_EQ(EncodeString(2, "a"), "");
    EXPECT_EQ(EncodeString(2, "z"), QString(QChar(22)));
}

TEST_F(EncodeStringTest, UnusableStoredValuesKeepTheDefaults) {
    // Empty, not a number, beyond a signed 16-bit integer, and not whole: each falls back to 13
    // and 256 and is not cut or rounded.
    for (const char *stored : {"", "abc", "40000", "1.5"}) {
        SCOPED_TRACE(stored);
        settings::saveSetting("MORVANEL", "EncodeString", "Shift", stored);
        settings::saveSetting("MORVANEL", "EncodeString", "Wrap", stored);
        EXPECT_EQ(encodeShift(), DefaultEncodeShift);
        EXPECT_EQ(encodeWrap(), DefaultEncodeWrap);
        EXPECT_EQ(EncodeString(2, "abc"), "nop");
    }
}
