/*
 * Checks the list that captureDrivers builds from the driver setting, the text that
 * capGetDriverDescriptionA copies from a driver entry, and the byte layout of the capture records.
 * The first three tests hold a DriverSetting for as long as they query, since the answers depend
 * on it. The last one needs no setting: it compares compile-time offsets with fixed numbers.
 */
#include "platform/capture/CaptureDriver.h"
#include "platform/capture/CaptureRecords.h"
#include "tests/platform/capture/DriverSetting.h"

#include <cstddef>
#include <gtest/gtest.h>

using namespace capture;

TEST(CaptureDrivers, TheSettingDescribesTheList) {
    struct Row {
        const char *setting;
        std::vector<QString> names;
    };
    const Row rows[] = {
        {"none", {}},
        {"testcard", {"Morvanel Test Card"}},
        {"testcard,testcard:Second Card", {"Morvanel Test Card", "Second Card"}},
        {"testcard:A, testcard:B ,testcard", {"A", "B", "Morvanel Test Card"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.setting);
        DriverSetting setting(row.setting);
        const std::vector<CaptureDriver> drivers = captureDrivers();
        // Must stop here on a mismatch: the loop below indexes row.names by the size of drivers.
        ASSERT_EQ(drivers.size(), row.names.size());
        for (size_t i = 0; i < drivers.size(); ++i) {
            EXPECT_EQ(drivers[i].name, row.names[i]);
            EXPECT_EQ(drivers[i].kind, CaptureDriver::Kind::TestCard);
        }
    }
}

TEST(CaptureDrivers, WithoutTheSettingTheTestCardComesLast) {
    DriverSetting setting("");
    const std::vector<CaptureDriver> drivers = captureDrivers();
    ASSERT_FALSE(drivers.empty());
    EXPECT_EQ(drivers.back().kind, CaptureDriver::Kind::TestCard);
    // Written as i + 1 so the last entry is left out without subtracting from an unsigned size.
    // With a single driver the loop does not run.
    for (size_t i = 0; i + 1 < drivers.size(); ++i)
        EXPECT_EQ(drivers[i].kind, CaptureDriver::Kind::Camera);
}

TEST(CaptureDrivers, DescriptionsFillTheCallersBuffersOrAnswerZero) {
    DriverSetting setting("testcard:Second Card");
    char name[128];
    char version[128];
    // The filler makes an overrun visible: "Second Card" takes indexes 0 to 10 and its NUL index
    // 11, so index 12 must still hold 'x'.
    std::fill(std::begin(name), std::end(name), 'x');
    EXPECT_EQ(capGetDriverDescriptionA(0, name, 128, version, 128), 1);
    EXPECT_STREQ(name, "Second Card");
    EXPECT_STREQ(version, "Version: 1.0");
    EXPECT_EQ(name[12], 'x'); // nothing written past the terminating NUL

    // Four bytes leave room for three letters and the NUL, and a shortened name still counts as
    // success.
    char tiny[4];
    EXPECT_EQ(capGetDriverDescriptionA(0, tiny, 4, version, 128), 1);
    EXPECT_STREQ(tiny, "Sec");
    // The setting lists one driver, so index 1 is the first one past the end.
    EXPECT_EQ(capGetDriverDescriptionA(1, name, 128, version, 128), 0);
    EXPECT_EQ(capGetDriverDescriptionA(-1, name, 128, version, 128), 0);
}

TEST(CaptureRecords, FieldsSitAtTheirPublishedOffsets) {
    struct Row {
        const char *field;
        size_t offset;
        size_t expected;
    };
    const Row rows[] = {
        {"CAPTUREPARMS.fYield", offsetof(CAPTUREPARMS, fYield), 12},
        {"CAPTUREPARMS.fCaptureAudio", offsetof(CAPTUREPARMS, fCaptureAudio), 32},
        {"CAPTUREPARMS.fLimitEnabled", offsetof(CAPTUREPARMS, fLimitEnabled), 52},
        {"CAPTUREPARMS.wTimeLimit", offsetof(CAPTUREPARMS, wTimeLimit), 56},
        {"CAPTUREPARMS.AVStreamMaster", offsetof(CAPTUREPARMS, AVStreamMaster), 92},
        {"CAPSTATUS.fScale", offsetof(CAPSTATUS, fScale), 16},
        {"CAPSTATUS.dwCurrentVideoFrame", offsetof(CAPSTATUS, dwCurrentVideoFrame), 40},
        {"CAPSTATUS.fCapturingNow", offsetof(CAPSTATUS, fCapturingNow), 60},
        {"CAPDRIVERCAPS.fHasDlgVideoDisplay", offsetof(CAPDRIVERCAPS, fHasDlgVideoDisplay), 16},
        {"WAVEFORMATEX.nSamplesPerSec", offsetof(WAVEFORMATEX, nSamplesPerSec), 4},
        {"WAVEFORMATEX.wBitsPerSample", offsetof(WAVEFORMATEX, wBitsPerSample), 14},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.offset, row.expected) << row.field;
}
