/*
 * Checks the wording and colours of the capture status and device information by calling the
 * formatting functions directly, with no window or driver loaded. Two tests walk tables of counts,
 * rates and limits; the third fills in a capability record by hand and compares the resulting
 * lines one by one.
 */
#include "platform/basic/RuntimeError.h"
#include "platform/ui/Colors.h"
#include "studio/capture/CallBacks.h"
#include "studio/capture/VideoInfo.h"

#include <gtest/gtest.h>

using namespace studio;

namespace {
constexpr std::uint32_t Green = ui::rgb(0, 250, 0);
constexpr std::uint32_t Red = ui::rgb(250, 0, 0);
constexpr std::uint32_t White = ui::rgb(255, 255, 255);
} // namespace

// The digits after the point count the left-over frames, not hundredths of a second: 455 frames at
// 10 a second are 45 s and 5 frames, hence ".05".
TEST(CaptureStatusTexts, CaptureTime) {
    struct Row {
        std::uint32_t frames;
        std::int32_t framesPerSecond;
        const char *expected;
    };
    const Row rows[] = {
        {900, 10, "00:01:30.00"},
        {455, 10, "00:00:45.05"},
        {1, 25, "00:00:00.01"},
        {360000, 10, "10:00:00.00"},
        {3599 * 15 + 14, 15, "00:59:59.14"},
        // Counts where taking the time apart in floating point lost a second or a frame.
        {13, 1, "00:00:13.00"},
        {25, 1, "00:00:25.00"},
        {3600 * 25 + 1, 25, "01:00:00.01"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(CaptureTimeText(row.frames, row.framesPerSecond), row.expected);
    }
    // The failure line is reached only when the call returns normally.
    try {
        CaptureTimeText(10, 0);
        ADD_FAILURE() << "a rate of 0 must raise";
    } catch (const basic::RuntimeError &error) {
        EXPECT_EQ(error.number(), 11);
    }
}

TEST(CaptureStatusTexts, DroppedFrames) {
    struct Row {
        std::uint32_t frames, dropped, limit;
        const char *text;
        std::uint32_t color;
    };
    // The percentage is cut to a whole number, but the colour follows the uncut share: 101 of 1000
    // is 10.1 per cent, printed as 10% yet red, while 100 is exactly at the limit and stays green.
    const Row rows[] = {
        {1000, 5, 10, "5 = %", Green}, // 0.5 per cent: 0 shows as nothing
        {1000, 150, 10, "150 = 15%", Red}, {1000, 100, 10, "100 = 10%", Green},
        {1000, 101, 10, "101 = 10%", Red}, {1000, 0, 10, "none", Green},
        {0, 0, 10, "none", Green},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const DroppedFramesText shown = DroppedFramesOf(row.frames, row.dropped, row.limit);
        EXPECT_EQ(shown.text, row.text);
        EXPECT_EQ(shown.color, row.color);
    }
}

TEST(DeviceInformation, LinesFollowTheCapabilities) {
    capture::CAPDRIVERCAPS caps;
    caps.fHasDlgVideoSource = 1;
    caps.fHasDlgVideoDisplay = 2; // only exactly 1 counts
    caps.fHasDlgVideoFormat = 0;
    caps.fHasOverlay = 1;
    // A null and padding follow the number, 128 characters in all; the expected "Version: 1.0"
    // requires the text to end before the null.
    QString version = QStringLiteral("1.0");
    version += QChar(0);
    version += QString(124, QLatin1Char(' '));
    const std::vector<InfoLine> lines = DeviceInformationLines("Alpha", version, caps);
    const std::vector<std::pair<QString, std::uint32_t>> expected = {
        {"Driver:Alpha", White},
        {"Version: 1.0", White},
        {"", ui::rgb(0, 0, 0)},
        {"Capture System: MS-VIDEO", White},
        {"Has Source Dialog: Yes", White},
        {"Has Display Dialog: No", White},
        {"Has Format Dialog: No", White},
        {"Support Overlay", White},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].first) << i;
        EXPECT_EQ(lines[i].color, expected[i].second) << i;
    }

    // The overlay line comes last in both cases, so back() finds it.
    caps.fHasOverlay = 0;
    const std::vector<InfoLine> unreadable = DeviceInformationLines("Alpha", "Error!", caps);
    EXPECT_EQ(unreadable[1].text, "Version: Error!");
    EXPECT_EQ(unreadable.back().text, "Overlay not supported");
    EXPECT_EQ(unreadable.back().color, ui::rgb(250, 0, 0));
}
