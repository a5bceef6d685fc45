// Grabs of a private Xvfb screen painted in known colours, by shared memory and by plain
// requests, into both pixel formats.
#include "platform/screen/ScreenGrabber.h"
#include "tests/platform/screen/XvfbDisplay.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;

// Four equal rectangles that meet at (160, 100) and cover the whole screen. Red and blue areas
// reveal swapped channels, and the mixed colour has three different channel values.
const std::vector<XvfbDisplay::Fill> Quadrants = {
    {QRect(0, 0, 160, 100), QColor(255, 0, 0)},
    {QRect(160, 0, 160, 100), QColor(0, 255, 0)},
    {QRect(0, 100, 160, 100), QColor(0, 0, 255)},
    {QRect(160, 100, 160, 100), QColor(250, 200, 10)},
};

// One X server serves the whole suite, painted once before the first test. The tests only read the
// screen, so they can run in any order.
class ScreenGrabberTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<XvfbDisplay>(ScreenWidth, ScreenHeight);
        // The server's state is asserted first so that its own error text is reported, not just a
        // failed paint.
        ASSERT_TRUE(server_->isRunning()) << server_->errorText().toStdString();
        ASSERT_TRUE(server_->paint(Quadrants));
    }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<XvfbDisplay> server_;
};
std::unique_ptr<XvfbDisplay> ScreenGrabberTest::server_;

TEST_F(ScreenGrabberTest, WholeScreenMatchesWhatWasPainted) {
    struct Row {
        screen::Transfer transfer;
        screen::PixelFormat format;
        QImage::Format expectedFormat;
        bool sharedMemory;
    };
    // Each transfer is paired with each pixel format. The last column expects shared memory from
    // the automatic choice and none from plain requests, so a quiet fallback to plain requests
    // fails the test.
    const Row rows[] = {
        {screen::Transfer::Automatic, screen::PixelFormat::Rgb32, QImage::Format_RGB32, true},
        {screen::Transfer::Automatic, screen::PixelFormat::Rgb24, QImage::Format_RGB888, true},
        {screen::Transfer::Plain, screen::PixelFormat::Rgb32, QImage::Format_RGB32, false},
        {screen::Transfer::Plain, screen::PixelFormat::Rgb24, QImage::Format_RGB888, false},
    };
    for (const Row &row : rows) {
        // The trace number holds the transfer in the tens and the format in the units, which tells
        // the rows apart in a failure.
        SCOPED_TRACE(static_cast<int>(row.transfer) * 10 + static_cast<int>(row.format));
        auto grabber = screen::ScreenGrabber::open(server_->name(), row.transfer);
        ASSERT_TRUE(grabber) << screen::ScreenGrabber::openError().toStdString();
        EXPECT_EQ(grabber->size(), QSize(ScreenWidth, ScreenHeight));
        EXPECT_EQ(grabber->depth(), 24);
        EXPECT_EQ(grabber->sharedMemory(), row.sharedMemory);
        const QImage picture = grabber->grab(row.format);
        ASSERT_FALSE(picture.isNull()) << grabber->errorText().toStdString();
        EXPECT_EQ(picture.format(), row.expectedFormat);
        EXPECT_EQ(picture.size(), QSize(ScreenWidth, ScreenHeight));
        for (const auto &fill : Quadrants)
            EXPECT_EQ(picture.pixelColor(fill.area.center()), fill.colour);
        // The centres would not show a picture shifted by a few pixels; the first and last pixels
        // help to catch that.
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(255, 0, 0));
        EXPECT_EQ(picture.pixelColor(ScreenWidth - 1, ScreenHeight - 1), QColor(250, 200, 10));
    }
}

TEST_F(ScreenGrabberTest, RectangleIsCutToTheScreen) {
    for (auto transfer : {screen::Transfer::Automatic, screen::Transfer::Plain}) {
        auto grabber = screen::ScreenGrabber::open(server_->name(), transfer);
        ASSERT_TRUE(grabber);
        // The rectangle covers x 150 to 169 and y 90 to 109, so the quadrants meet at its own
        // point (10, 10) and each of its corners lies in a different colour.
        const QImage middle = grabber->grab(QRect(150, 90, 20, 20));
        ASSERT_EQ(middle.size(), QSize(20, 20));
        EXPECT_EQ(middle.pixelColor(0, 0), QColor(255, 0, 0));
        EXPECT_EQ(middle.pixelColor(19, 0), QColor(0, 255, 0));
        EXPECT_EQ(middle.pixelColor(0, 19), QColor(0, 0, 255));
        EXPECT_EQ(middle.pixelColor(19, 19), QColor(250, 200, 10));
        // From (300, 180) only 20 columns and 20 rows are left on a 320 by 200 screen, so 100 by
        // 100 shrinks to 20 by 20.
        const QImage corner = grabber->grab(QRect(300, 180, 100, 100));
        EXPECT_EQ(corner.size(), QSize(20, 20));
        // Nothing of this rectangle is on the screen, so the grab gives a null picture and an
        // error text, not an empty success.
        EXPECT_TRUE(grabber->grab(QRect(400, 400, 10, 10)).isNull());
        EXPECT_FALSE(grabber->errorText().isEmpty());
    }
}

TEST(ScreenGrabberOpen, WithoutAnXServerSaysAnX11SessionIsNeeded) {
    {
        // The block ends the changed display setting before the next check, which names its
        // display itself.
        DisplaySetting noDisplay(QString{});
        EXPECT_FALSE(screen::ScreenGrabber::open());
        EXPECT_TRUE(screen::ScreenGrabber::openError().contains("X11 session"));
    }
    // A display no server answers (a stopped test server's number can be taken again at once
    // by another test's server, so none is borrowed here).
    EXPECT_FALSE(screen::ScreenGrabber::open(QStringLiteral(":64999")));
    EXPECT_TRUE(screen::ScreenGrabber::openError().contains("X11 session"));
}

} // namespace
