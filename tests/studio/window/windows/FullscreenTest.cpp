// The full-screen view in a real studio: the main window's command hands the driver to the
// view and takes it back, the view previews at the studio's preview rate (or overlays when
// asked), fills the screen, and any key closes it and lets the driver go.
#include "studio/capture/Fullscreen.h"

#include "common/msvideo/MSVIDEO.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/capture/VideoFormatDialog.h"
#include "platform/win/Window.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace studio;

namespace {

// The studio and the full-screen view publish their capture window through the same global handle,
// so the result may belong to either. It is null when the handle leads to no capture window.
capture::CaptureWindow *viewCaptureWindow() {
    return qobject_cast<capture::CaptureWindow *>(win::widgetOf(Globals.CaptureWindowHandle));
}

// Waits up to ten seconds. The parent check tells the view's window from the studio's, and
// loaded() comes first so that instance() is not called without a view.
bool viewConnected() {
    return QTest::qWaitFor(
        [] {
            const capture::CaptureWindow *window = viewCaptureWindow();
            return Fullscreen::loaded() && window && window->driver() &&
                   window->parentWidget() == &Fullscreen::instance();
        },
        10000);
}

} // namespace

// Needs no studio: the placement is computed from its arguments alone.
TEST(FullscreenPlacement, CentresAScalingWindowAndFillsTheFormOtherwise) {
    struct Row {
        const char *name;
        WindowScaling scaling;
        QSize screen, image, form;
        int x, y, width, height;
        bool scaleOn;
    };
    // Centring takes half the difference and rounds halves to even: (1024 - 320) / 2 = 352, (1024
    // - 321) / 2 = 351.5 gives 352, and (768 - 239) / 2 = 264.5 gives 264. A video larger than the
    // screen gets negative offsets, (640 - 800) / 2 = -80, and so is cut equally on both sides.
    // When the window does not scale yet, the form's size is used and the image's is ignored.
    const Row rows[] = {
        {"scaling, 320 x 240",
         WindowScaling::AlreadyScales,
         {1024, 768},
         {320, 240},
         {1024, 768},
         352,
         264,
         320,
         240,
         false},
        {"scaling, half a pixel up to even",
         WindowScaling::AlreadyScales,
         {1024, 768},
         {321, 239},
         {1024, 768},
         352,
         264,
         321,
         239,
         false},
        {"scaling, half a pixel down to even",
         WindowScaling::AlreadyScales,
         {1024, 768},
         {319, 237},
         {1024, 768},
         352,
         266,
         319,
         237,
         false},
        {"scaling, video larger than the screen",
         WindowScaling::AlreadyScales,
         {640, 480},
         {800, 600},
         {640, 480},
         -80,
         -60,
         800,
         600,
         false},
        {"new window fills the form",
         WindowScaling::DoesNotScale,
         {1024, 768},
         {320, 240},
         {1024, 768},
         0,
         0,
         1024,
         768,
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const VideoPlacement place =
            FullscreenVideoPlacement(row.scaling, row.screen, row.image, row.form);
        EXPECT_EQ(place.x, row.x);
        EXPECT_EQ(place.y, row.y);
        EXPECT_EQ(place.width, row.width);
        EXPECT_EQ(place.height, row.height);
        EXPECT_EQ(place.switchScalingOn, row.scaleOn);
    }
}

// Provides a connected studio and two ways to the view: runCommand for the full hand-over of the
// driver, or the view opened directly after the studio has been disconnected.
class FullscreenTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        loadStudio();
        ASSERT_TRUE(driverConnected());
    }
    void TearDown() override {
        Fullscreen::unload();
        StudioFixture::TearDown();
    }
    // Runs the main window's full-screen command; `whileOpen` runs inside the modal view once
    // it shows, and closes it. The command lets pending events run before the view exists,
    // so the step waits for the view by polling.
    static void runCommand(const std::function<void()> &whileOpen) {
        // Set up before the click, which returns only after the modal view has closed. A failed
        // ASSERT leaves whileOpen alone, so the unload after it still ends the command.
        const auto poll = whenFullScreenShows([whileOpen] {
            whileOpen();
            Fullscreen::unload(); // in case the step left the view open
        });
        Master::instance().DeviceToolbar->click("fullscreen");
    }
};

TEST_F(FullscreenTest, CommandHandsTheDriverToTheViewAndTakesItBack) {
    Master &m = Master::instance();
    struct Row {
        int previewIndex;
        int previewRateMs;
        int key;
    };
    // The list index is one less than the frames per second: index 0 gives 1000 / 1 = 1000 ms and
    // index 39 gives 1000 / 40 = 25 ms. The two keys differ to show that closing is not tied to
    // Escape.
    const Row rows[] = {{0, 1000, Qt::Key_Escape}, {39, 25, Qt::Key_A}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.previewIndex);
        m.previewrate->setListIndex(row.previewIndex);
        // Remembered now because the view overwrites the global handle with that of its own
        // window.
        const win::HWND studioWindow = Globals.CaptureWindowHandle;
        win::HWND viewWindow = 0;
        runCommand([&] {
            ASSERT_TRUE(viewConnected());
            Fullscreen &view = Fullscreen::instance();
            viewWindow = Globals.CaptureWindowHandle;
            EXPECT_EQ(m.StatusString->Caption(), "Fullscreen...");
            EXPECT_EQ(VideoScreen::instance().DeviceFamily, "");
            // The studio's capture window is destroyed, not just hidden, so that the view can have
            // the driver.
            EXPECT_FALSE(win::IsWindow(studioWindow));
            EXPECT_EQ(view.windowTitle(), "FullScreen");
            EXPECT_TRUE(view.isModal());
            const capture::CaptureWindow *window = viewCaptureWindow();
            EXPECT_EQ(window->previewRateMs(), row.previewRateMs);
            EXPECT_TRUE(window->scaled());
            // The capture window starts at the corner and covers the whole view, which in turn
            // covers the whole screen. The picture control behind it has the same area.
            EXPECT_EQ(window->geometry(), QRect(QPoint(0, 0), view.size()));
            EXPECT_EQ(view.size(), view.screen()->geometry().size());
            EXPECT_EQ(view.mira->geometry(), QRect(QPoint(0, 0), view.size()));
            EXPECT_TRUE(view.mira->hasScaledContents());
            EXPECT_EQ(Globals.CaptureStatus.fLiveWindow, 1);
            EXPECT_EQ(Globals.CaptureStatus.fOverlayWindow, 0);
            QTest::keyClick(view.Keyy, Qt::Key(row.key));
            // The key is handled before keyClick returns, so no wait is needed.
            EXPECT_FALSE(Fullscreen::loaded());
        });
        EXPECT_FALSE(win::IsWindow(viewWindow));
        EXPECT_EQ(VideoScreen::instance().DeviceFamily, "vfw");
        // The studio does not reuse the view's window; it makes its own again when it takes the
        // driver back.
        EXPECT_NE(Globals.CaptureWindowHandle, viewWindow);
        EXPECT_EQ(m.StatusString->Caption(), "");
    }
}

TEST_F(FullscreenTest, ThePictureFormatChosenForTheDriverComesThroughTheViewAndBack) {
    // Queued before the click because the format dialog is modal: the zero timer fires inside the
    // dialog's own event loop, while the click is still waiting.
    QTimer::singleShot(0, [] {
        auto *dialog =
            qobject_cast<capture::VideoFormatDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->sizeList->setCurrentIndex(dialog->sizeList->findText("640 x 480"));
        dialog->frameRate->setValue(12);
        // Emits the button box's signal directly, which accepts the dialog without looking for its
        // OK button.
        Q_EMIT dialog->findChild<QDialogButtonBox *>()->accepted();
    });
    Master::instance().DeviceToolbar->click("format");
    const auto chosen = [](const capture::CaptureWindow *window) {
        const capture::VideoFormat format = window->videoFormat();
        return std::make_pair(QSize(format.width, format.height), format.framesPerSecond);
    };
    const auto expected = std::make_pair(QSize(640, 480), 12.0);
    ASSERT_EQ(chosen(viewCaptureWindow()), expected);
    // The second round starts from a studio window that was itself given the format on the way
    // back, so a format lost on either hand-over shows up.
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        runCommand([&] {
            ASSERT_TRUE(viewConnected());
            EXPECT_EQ(chosen(viewCaptureWindow()), expected);
            QTest::keyClick(Fullscreen::instance().Keyy, Qt::Key_Escape);
        });
        ASSERT_TRUE(driverConnected());
        EXPECT_EQ(chosen(viewCaptureWindow()), expected);
        capture::CAPSTATUS status;
        // Asks the new window itself, so the picture size is checked in the driver's status as
        // well as in the format.
        msvideo::CapGetStatus(Globals.CaptureWindowHandle, status);
        EXPECT_EQ(status.uiImageWidth, 640u);
        EXPECT_EQ(status.uiImageHeight, 480u);
    }
}

TEST_F(FullscreenTest, OnlyTheExactTagOverlays) {
    struct Row {
        const char *tag;
        int overlay;
    };
    for (const Row &row : {Row{"OVERLAY", 1}, Row{"overlay", 0}, Row{"", 0}}) {
        SCOPED_TRACE(row.tag);
        // The view is opened here without the main window's command, so the test has to free the
        // driver itself before the view can connect.
        VideoScreen::instance().Disconnect();
        Fullscreen &view = Fullscreen::instance();
        // Has to be set before Form_Activate, which chooses between preview and overlay by it. The
        // comparison is case-sensitive.
        view.Tag = QString::fromLatin1(row.tag);
        view.show();
        view.Form_Activate();
        ASSERT_TRUE(viewConnected());
        EXPECT_EQ(Globals.CaptureStatus.fOverlayWindow, 0); // read before the overlay step
        capture::CAPSTATUS status;
        // A fresh reading, because the copy in Globals dates from before the overlay was switched
        // on. Preview and overlay exclude each other, hence the 1 - overlay below.
        msvideo::CapGetStatus(Globals.CaptureWindowHandle, status);
        EXPECT_EQ(status.fOverlayWindow, row.overlay);
        EXPECT_EQ(status.fLiveWindow, 1 - row.overlay);
        // Sent to the view itself and not to Keyy, so keys are shown to work on both.
        QTest::keyClick(&view, Qt::Key_Space);
        EXPECT_FALSE(Fullscreen::loaded());
    }
}

TEST_F(FullscreenTest, ActivatingAgainReplacesTheViewsCaptureWindow) {
    VideoScreen::instance().Disconnect();
    Fullscreen &view = Fullscreen::instance();
    view.show();
    view.Form_Activate();
    ASSERT_TRUE(viewConnected());
    const win::HWND first = Globals.CaptureWindowHandle;
    // A second activation connects anew. The first window must be gone afterwards, or it would
    // keep hold of the driver.
    view.Form_Activate();
    ASSERT_TRUE(viewConnected());
    EXPECT_NE(Globals.CaptureWindowHandle, first);
    EXPECT_FALSE(win::IsWindow(first));
    const win::HWND second = Globals.CaptureWindowHandle;
    // Closing the window by this route must release the driver just as a key does.
    view.close();
    EXPECT_FALSE(win::IsWindow(second));
}

TEST_F(FullscreenTest, DriverThatDoesNotConnectLeavesThePictureUntilAKey) {
    Master &m = Master::instance();
    runCommand([&] {
        Fullscreen &view = Fullscreen::instance();
        Globals.LastDeviceIndex = 7; // no such driver
        // The view had already connected, so this drops its working window and then fails to
        // connect the missing driver. The view stays open with its picture and no live capture
        // window.
        view.Form_Activate();
        EXPECT_FALSE(win::IsWindow(Globals.CaptureWindowHandle));
        EXPECT_TRUE(view.isVisible());
        EXPECT_FALSE(view.mira->pixmap().isNull());
        // Must come before the key: closing the view makes the main window reconnect by this
        // index, and 7 would fail there too.
        Globals.LastDeviceIndex = 0; // the main window connects its own driver again
        QTest::keyClick(view.Keyy, Qt::Key_Q);
    });
    EXPECT_TRUE(driverConnected());
    EXPECT_EQ(m.StatusString->Caption(), "");
}
