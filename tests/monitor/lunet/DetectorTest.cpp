// The motion detector's arithmetic: the still band of 95 to 105 per cent, a bright frame after
// a nearly black one, tiny frames; and the detector at work in the main window over the test
// card, without touching the desktop clipboard.
#include "monitor/Master.h"
#include "monitor/MotionDetector.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/picturebox/PictureBox.h"
#include "tests/monitor/lunet/LunetFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <cmath>
#include <gtest/gtest.h>

using namespace lunet_tests;
using monitor::MotionDetector;
using monitor::MotionVerdict;

TEST(LunetDetector, StillBandIsNinetyFiveToOneHundredFivePerCent) {
    struct Row {
        double percent;
        long long ratio;
        MotionVerdict verdict;
    };
    const Row rows[] = {
        {105.9, 105, MotionVerdict::Still}, {106, 106, MotionVerdict::Motion},
        {95, 95, MotionVerdict::Still},     {94.9, 94, MotionVerdict::Motion},
        {100, 100, MotionVerdict::Still},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.percent);
        MotionDetector detector;
        EXPECT_EQ(detector.Judge(1000000), MotionVerdict::Reference);
        EXPECT_EQ(detector.Judge(row.percent * 10000), row.verdict);
        EXPECT_EQ(detector.LastRatio(), row.ratio);
        EXPECT_EQ(detector.PreviousAverage(), row.percent * 10000);
    }
    // Switched on again, the detector compares with the next frame, not one from long ago.
    MotionDetector detector;
    detector.Judge(1000000);
    detector.TakeFreshReference();
    EXPECT_EQ(detector.Judge(3000000), MotionVerdict::Reference);
    EXPECT_EQ(detector.Judge(3000000), MotionVerdict::Still);
}

TEST(LunetDetector, BrightAfterNearlyBlackIsMotionNotAnError) {
    QImage nearlyBlack(320, 240, QImage::Format_RGB32);
    nearlyBlack.fill(qRgb(1, 0, 0));
    QImage bright(320, 240, QImage::Format_RGB32);
    bright.fill(qRgb(255, 255, 255));
    MotionDetector detector;
    EXPECT_EQ(detector.Judge(monitor::SampleAverage(nearlyBlack)), MotionVerdict::Reference);
    // Far beyond the 16 bits the ratio was once held in.
    EXPECT_EQ(detector.Judge(monitor::SampleAverage(bright)), MotionVerdict::Motion);
    EXPECT_GT(detector.LastRatio(), 32767);
    // And back: a dark frame after a bright one is motion too.
    EXPECT_EQ(detector.Judge(monitor::SampleAverage(nearlyBlack)), MotionVerdict::Motion);
}

TEST(LunetDetector, TinyFramesAreSampledAndEnd) {
    struct Row {
        int width;
        int height;
    };
    for (const Row row : {Row{1, 1}, Row{40, 4}, Row{3, 2}, Row{320, 5}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        QImage frame(row.width, row.height, QImage::Format_RGB32);
        frame.fill(qRgb(10, 20, 30));
        const double average = monitor::SampleAverage(frame);
        EXPECT_TRUE(std::isfinite(average));
        EXPECT_LE(average, 10 + 256 * 20 + 65536 * 30);
    }
    // A 1x1 frame has only its edge: every point reads -1.
    QImage single(1, 1, QImage::Format_RGB32);
    single.fill(qRgb(200, 200, 200));
    EXPECT_EQ(monitor::SampleAverage(single), -1);
    EXPECT_EQ(monitor::SampleAverage(QImage()), 0);
}

class LunetMotion : public MasterTest {};

TEST_F(LunetMotion, AChangedPictureSavesASnapshotAndLeavesTheDesktopClipboardAlone) {
    writeSetting(QStringLiteral("VFW"), QStringLiteral("INDEX"), QStringLiteral("0"));
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    monitor::Master &master = load();
    ASSERT_NE(master.CaptureWindow(), 0);
    auto *window = qobject_cast<capture::CaptureWindow *>(win::widgetOf(master.CaptureWindow()));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !window->currentPicture().isNull(); }));

    master.OtherToolbar->click(QStringLiteral("motion"));
    ASSERT_TRUE(master.MotionTimer->Enabled());
    // The moving card alone keeps its mean within the band: a few ticks save nothing.
    QImage last;
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_TRUE(testing_support::waitUntil([&] { return window->currentPicture() != last; }));
        last = window->currentPicture();
        master.MotionTimer_Timer();
    }
    EXPECT_FALSE(QFile::exists(published()));

    capture::VideoFormat bars = window->videoFormat();
    bars.pattern = QStringLiteral("smptebars");
    ASSERT_TRUE(window->changeVideoFormat(bars));
    EXPECT_TRUE(testing_support::waitUntil([&] { return QFile::exists(published()); }));
    EXPECT_EQ(master.statusText(), QStringLiteral("Motion Detected"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));

    master.OtherToolbar->click(QStringLiteral("motion"));
    EXPECT_FALSE(master.MotionTimer->Enabled());
    EXPECT_EQ(master.statusText(), QStringLiteral("Motion Detector Disable"));
}
