// The screen as a device: a private Xvfb painted in known colours, connected, previewed,
// grabbed as stills and measured by the motion detector.
#include "platform/clipboard/Clipboard.h"
#include "tests/engine/EngineFixture.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

namespace {

// Paints four coloured rectangles on a 320 by 200 X server and checks that the engine gives the
// same colours back in its preview, the clipboard slot, a BMP file and the motion detector's work
// picture. The fixture paints the server before the base class sets up; the tests then connect the
// "SCR" system. Painting and checking read this one table, so a change here reaches both.
const std::vector<XvfbDisplay::Fill> Quadrants = {
    {QRect(0, 0, 160, 100), QColor(255, 0, 0)},
    {QRect(160, 0, 160, 100), QColor(0, 255, 0)},
    {QRect(0, 100, 160, 100), QColor(0, 0, 255)},
    {QRect(160, 100, 160, 100), QColor(250, 200, 10)},
};

// Scales each rectangle's centre to the picture's size, so pictures of other sizes can be checked
// too: at 100 by 100 the top right centre (239, 49) becomes (74, 24). Centres lie far from the
// edges, where scaling mixes colours. A null picture ends this helper but not the calling test.
void expectQuadrants(const QImage &picture) {
    ASSERT_FALSE(picture.isNull());
    for (const auto &fill : Quadrants) {
        const QPoint at(fill.area.center().x() * picture.width() / 320,
                        fill.area.center().y() * picture.height() / 200);
        EXPECT_EQ(picture.pixelColor(at), fill.colour) << at.x() << "," << at.y();
    }
}

class EngineScreen : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isRunning()) << server_.errorText().toStdString();
        ASSERT_TRUE(server_.paint(Quadrants));
        screenDisplay_ = std::make_unique<DisplaySetting>(server_.name());
        EngineTest::SetUp();
    }
    // Undoes the set-up in reverse, so the base class finishes while the display setting still
    // stands.
    void TearDown() override {
        EngineTest::TearDown();
        screenDisplay_.reset();
    }
    XvfbDisplay server_{320, 200};
    std::unique_ptr<DisplaySetting> screenDisplay_;
};

TEST_F(EngineScreen, ConnectsGrabsAndDisconnects) {
    EngineEventLog log(*engine_);
    engine_->ConnectDriver("SCR", "000001");
    EXPECT_EQ(log.lines, QStringList({"DeviceDisconnected", "DeviceDisconnected",
                                      "DeviceConnected SCR000001"}));
    EXPECT_EQ(menuState(*engine_), "0000011111011");
    EXPECT_EQ(engine_->VideoWidth(), 320);
    EXPECT_EQ(engine_->VideoHeight(), 200);
    EXPECT_TRUE(engine_->ScreenTimer->Enabled());
    EXPECT_EQ(engine_->ScreenTimer->Interval(), MorvanelVideoEngine::ScreenGrabMs);
    EXPECT_TRUE(engine_->AuxPic->isVisible());
    EXPECT_FALSE(engine_->wTestScreen->isVisible());
    EXPECT_EQ(engine_->xAuxPic().size(), QSize(320, 200));
    expectQuadrants(engine_->xAuxPic());
    expectQuadrants(engine_->AuxPic->Image());
    // Emptied so that the next comparison holds only what disconnecting raises, which includes two
    // errors before the final event.
    log.clear();
    engine_->DisconnectDriver();
    EXPECT_EQ(log.lines, QStringList({"Error 1000 Error Disconnecting Driver",
                                      "Error 1001 Error Destroying Window", "DeviceDisconnected"}));
    EXPECT_FALSE(engine_->ScreenTimer->Enabled());
    EXPECT_FALSE(engine_->AuxPic->isVisible());
}

TEST_F(EngineScreen, TimerFollowsTheScreen) {
    engine_->ConnectDriver("SCR", "1");
    ASSERT_TRUE(server_.paint({{QRect(0, 0, 320, 200), QColor(10, 20, 30)}}));
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return engine_->xAuxPic().pixelColor(5, 5) == QColor(10, 20, 30); }));
    // The rate is in pictures a second: 4 gives 1000 / 4 = 250 ms, and 0 must give an interval of
    // 0.
    engine_->SetPreviewRate(4);
    EXPECT_EQ(engine_->ScreenTimer->Interval(), 250);
    engine_->SetPreviewRate(0);
    EXPECT_EQ(engine_->ScreenTimer->Interval(), 0);
}

TEST_F(EngineScreen, StillsAreTheWholeScreen) {
    // A 4 by 4 frame goes in first, so a 320 by 200 one afterwards can only come from this grab.
    clipboard::setFrame(QImage(4, 4, QImage::Format_RGB32));
    engine_->ConnectDriver("SCR", "1");
    engine_->ImageOnClipboard();
    expectQuadrants(clipboard::frame());
    EXPECT_EQ(clipboard::frame().size(), QSize(320, 200));
    testing_support::TempFolder folder;
    const QString path = folder.file("screen.bmp");
    engine_->SaveDib(path);
    const QJsonObject stream = media_probe::videoStream(path);
    EXPECT_EQ(stream.value("width").toInt(), 320);
    EXPECT_EQ(stream.value("height").toInt(), 200);
    const QByteArray rgb = media_probe::decodedRgb(path, 320, 200);
    // The image below reads these bytes in place without copying them, so the length must be right
    // and the array must outlive the image.
    ASSERT_EQ(rgb.size(), 320 * 200 * 3);
    QImage decoded(reinterpret_cast<const uchar *>(rgb.constData()), 320, 200, 320 * 3,
                   QImage::Format_RGB888);
    expectQuadrants(decoded);
}

TEST_F(EngineScreen, MotionSamplesTheScreenPictureAt100By100) {
    engine_->ConnectDriver("SCR", "1");
    engine_->setMotionDetector(true);
    EXPECT_EQ(engine_->MotionTimer->Interval(), 1000);
    // Switched off again so that the test takes its sample by firing the timer itself, without
    // waiting out the one-second interval.
    engine_->setMotionDetector(false);
    engine_->MotionTimer->fire();
    const QImage work = engine_->motionWorkPicture();
    EXPECT_EQ(work.size(), QSize(100, 100));
    expectQuadrants(work.scaled(320, 200));
}

} // namespace
