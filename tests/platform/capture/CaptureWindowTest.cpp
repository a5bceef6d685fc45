/*
 * Drives a capture window through its WM_CAP messages and checks the answers, the status record,
 * the files written and the pixels painted. Each test makes its own ConnectedWindow, sends
 * messages to it and reads the result back, with media_probe supplying reference pictures where
 * pixels matter. Tests that open a dialog queue its answer first, because the send returns only
 * once the dialog has closed. Tests that replace the window procedure share hookSaw and keptProc,
 * and put the old procedure back before the window goes.
 */
#include "CaptureFixture.h"
#include "MediaProbe.h"
#include "platform/capture/VideoCompressionDialog.h"
#include "platform/capture/VideoDisplayDialog.h"
#include "platform/capture/VideoFormatDialog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace capture;
using capture_fixture::ConnectedWindow;

namespace {

// A window procedure is a plain function without captures, so what it saw has to live at file
// scope; the mouse test empties it before each row.
std::vector<std::pair<win::UINT, win::LPARAM>> hookSaw;
// The procedure SetWindowLongA handed back, to which both watching procedures forward; it must be
// current while either is installed.
std::intptr_t keptProc = 0;

// Forwards the message so that its work is still done, then drops the real answer: the sender gets
// 0, even for a hit test.
win::LRESULT answerZeroHook(win::HWND window, win::UINT message, win::WPARAM wParam,
                            win::LPARAM lParam) {
    hookSaw.emplace_back(message, lParam);
    win::CallWindowProcA(keptProc, window, message, wParam, lParam);
    return 0;
}

// Answers the next modal dialog from inside its own event loop.
template <typename Dialog, typename Answer> void answerNextDialog(Answer answer) {
    // The zero timer fires once an event loop runs, here the dialog's, so this must be called
    // before the message that opens the dialog. A failed assertion leaves only the lambda.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

} // namespace

TEST(CaptureWindow, ConnectsOnlyToDriversThatExist) {
    ConnectedWindow window;
    EXPECT_EQ(window.send(WM_CAP_DRIVER_CONNECT, 1), 1) // "Second Card"
        << capLastError(window.handle()).toStdString();
    // Indexes 0 and 1 are valid and 2 is refused, which also gives up the connection to 1 made
    // just above.
    EXPECT_EQ(window.send(WM_CAP_DRIVER_CONNECT, 2), 0);
    CAPSTATUS status;
    EXPECT_EQ(window.send(WM_CAP_GET_STATUS, status), 0); // the failed connect left none
    EXPECT_FALSE(capLastError(window.handle()).isEmpty());
    EXPECT_EQ(window.send(WM_CAP_DRIVER_CONNECT, 0), 1);
    EXPECT_EQ(window.send(WM_CAP_DRIVER_DISCONNECT), 1);
    EXPECT_EQ(window.send(WM_CAP_DRIVER_DISCONNECT), 0);
}

TEST(CaptureWindow, ReportsCapsStatusAndViewModes) {
    ConnectedWindow window;
    CAPDRIVERCAPS caps;
    ASSERT_EQ(window.send(WM_CAP_DRIVER_GET_CAPS, caps), 1);
    EXPECT_EQ(caps.fHasOverlay, 0);
    EXPECT_EQ(caps.fHasDlgVideoSource, 1);
    EXPECT_EQ(caps.fHasDlgVideoFormat, 1);
    EXPECT_EQ(caps.fHasDlgVideoDisplay, 1);

    CAPSTATUS status = window.status();
    EXPECT_EQ(status.uiImageWidth, 320u);
    EXPECT_EQ(status.uiImageHeight, 240u);
    EXPECT_EQ(status.fCapturingNow, 0);

    EXPECT_EQ(window.send(WM_CAP_SET_PREVIEW, 1), 1);
    EXPECT_EQ(window.status().fLiveWindow, 1);
    // Overlay and preview exclude each other: turning overlay on clears the fLiveWindow set just
    // above. The request is accepted although fHasOverlay is 0.
    EXPECT_EQ(window.send(WM_CAP_SET_OVERLAY, 1), 1);
    status = window.status();
    EXPECT_EQ(status.fOverlayWindow, 1);
    EXPECT_EQ(status.fLiveWindow, 0);
    EXPECT_EQ(window.send(WM_CAP_SET_SCALE, 1), 1);
    EXPECT_EQ(window.status().fScale, 1);
    EXPECT_EQ(window.send(WM_CAP_SET_SCALE, 0), 1);
    EXPECT_EQ(window.status().fScale, 0);

    CAPSTATUS tooSmall;
    // wParam carries the size of the caller's record; 40 bytes is less than a CAPSTATUS, so the
    // request is refused.
    EXPECT_EQ(window.send(WM_CAP_GET_STATUS, 40, reinterpret_cast<win::LPARAM>(&tooSmall)), 0);
}

TEST(CaptureWindow, KeepsTheCaptureFileAndAudioFormat) {
    ConnectedWindow window;
    testing_support::TempFolder folder;
    const QString file = folder.file("movie.avi");
    EXPECT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, file), 1);
    char buffer[128];
    EXPECT_EQ(
        window.send(WM_CAP_FILE_GET_CAPTURE_FILEA, 128, reinterpret_cast<win::LPARAM>(buffer)), 1);
    EXPECT_EQ(QString::fromLocal8Bit(buffer), file);
    // Five bytes hold four characters and the closing zero, so a path such as /tmp/a/movie.avi
    // comes back as /tmp.
    char tiny[5];
    window.send(WM_CAP_FILE_GET_CAPTURE_FILEA, 5, reinterpret_cast<win::LPARAM>(tiny));
    EXPECT_EQ(std::string(tiny), file.left(4).toStdString());

    // A null record asks for the size needed: 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18 bytes for a
    // WAVEFORMATEX.
    EXPECT_EQ(window.send(WM_CAP_GET_AUDIOFORMAT, 0, 0), 18);
    WAVEFORMATEX wanted;
    wanted.nChannels = 2;
    wanted.wBitsPerSample = 16;
    wanted.nSamplesPerSec = 44100;
    EXPECT_EQ(window.send(WM_CAP_SET_AUDIOFORMAT, wanted), 1);
    EXPECT_EQ(window.send(WM_CAP_SET_AUDIOFORMAT, 0, reinterpret_cast<win::LPARAM>(&wanted)), 0);
    WAVEFORMATEX read{};
    EXPECT_NE(window.send(WM_CAP_GET_AUDIOFORMAT, read), 0);
    EXPECT_EQ(read.nChannels, 2);
    EXPECT_EQ(read.nSamplesPerSec, 44100u);
    // The test did not fill in these two fields: 2 channels of 16 bits make 4 bytes a block, and 4
    // x 44100 gives 176400 bytes a second.
    EXPECT_EQ(read.nBlockAlign, 4);
    EXPECT_EQ(read.nAvgBytesPerSec, 4u * 44100);

    // A caller claiming a bigger record than the format gets no more bytes than the format.
    unsigned char guarded[24];
    std::fill(std::begin(guarded), std::end(guarded), 0xAB);
    window.send(WM_CAP_GET_AUDIOFORMAT, 22, reinterpret_cast<win::LPARAM>(guarded));
    // Bytes 0 to 17 belong to the format, so byte 18 is the first that must keep its fill value
    // although 22 were claimed.
    EXPECT_EQ(guarded[18], 0xAB);
}

TEST(CaptureWindow, SavedDibIsTheTestCardTheRightWayUp) {
    ConnectedWindow window;
    VideoFormat bars;
    answerNextDialog<QDialog>([](QDialog &dialog) { dialog.accept(); });
    EXPECT_EQ(window.send(WM_CAP_DLG_VIDEOSOURCE), 1);
    auto *captureWindow = window.widget();
    ASSERT_NE(captureWindow, nullptr);
    bars = captureWindow->videoFormat();
    bars.pattern = "smptebars";
    ASSERT_TRUE(captureWindow->changeVideoFormat(bars));

    testing_support::TempFolder folder;
    const QString still = folder.file("still.bmp");
    // A save may fail while no picture has arrived yet, so it is retried for up to ten seconds
    // while events are processed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.sendText(WM_CAP_FILE_SAVEDIBA, still) == 1; }, 10000));
    const QByteArray reference = media_probe::referencePattern("smptebars", 320, 240);
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_EQ(media_probe::decodedRgb(still, 320, 240), reference);
    const QImage second(still);
    EXPECT_EQ(second.size(), QSize(320, 240));

    EXPECT_EQ(window.send(WM_CAP_EDIT_COPY), 1);
    EXPECT_EQ(clipboard::frame(clipboard::Target::FrameSlot).size(), QSize(320, 240));
    // Both sides are brought to RGB888 so that a different pixel layout or unused byte does not
    // count as a different picture.
    EXPECT_EQ(clipboard::frame(clipboard::Target::FrameSlot).convertToFormat(QImage::Format_RGB888),
              second.convertToFormat(QImage::Format_RGB888));

    // A still saved over an earlier one replaces it whole, leaves nothing else in the folder
    // and is open to others as any new file is.
    EXPECT_EQ(window.sendText(WM_CAP_FILE_SAVEDIBA, still), 1);
    EXPECT_EQ(media_probe::decodedRgb(still, 320, 240), reference);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"still.bmp"});
    testing_support::writeFile(folder.file("plain"), "x");
    // The plain file shows what permissions this process gives a new file, so the check holds
    // under whatever umask the tests run with.
    EXPECT_EQ(QFile::permissions(still), QFile::permissions(folder.file("plain")));

    EXPECT_EQ(window.sendText(WM_CAP_FILE_SAVEDIBA, folder.file("no/such/folder.bmp")), 0);
}

TEST(CaptureWindow, FormatDialogChangesThePictureSize) {
    ConnectedWindow window;
    answerNextDialog<VideoFormatDialog>([](VideoFormatDialog &dialog) {
        dialog.sizeList->setCurrentIndex(dialog.sizeList->findText("640 x 480"));
        // Emitting the button box's signal stands in for pressing OK and runs whatever the dialog
        // connected to it.
        Q_EMIT dialog.findChild<QDialogButtonBox *>()->accepted();
    });
    EXPECT_EQ(window.send(WM_CAP_DLG_VIDEOFORMAT), 1);
    const CAPSTATUS status = window.status();
    EXPECT_EQ(status.uiImageWidth, 640u);
    EXPECT_EQ(status.uiImageHeight, 480u);
}

TEST(CaptureWindow, ReplacedProcedureAnswersZeroWhileMessagesStillWork) {
    ConnectedWindow window;
    keptProc =
        win::SetWindowLongA(window.handle(), win::GWL_WNDPROC, win::procAddress(&answerZeroHook));
    CAPSTATUS status;
    EXPECT_EQ(window.send(WM_CAP_GET_STATUS, status), 0);
    EXPECT_EQ(status.uiImageWidth, 320u); // filled all the same
    // Restored before the window is destroyed, so that its last messages do not pass through the
    // hook.
    win::SetWindowLongA(window.handle(), win::GWL_WNDPROC, keptProc);
}

TEST(CaptureWindow, MouseReachesTheProcedureAsSetCursorWithTheHitTestAnswer) {
    ConnectedWindow window;
    QWidget *widget = win::widgetOf(window.handle());
    ASSERT_NE(widget, nullptr);
    struct Row {
        bool hooked;
        win::LPARAM leftDown;
        win::LPARAM rightUp;
    };
    // WM_SETCURSOR carries the hit-test answer in the low word of lParam and the mouse message in
    // the high word. The hook answers the hit test with 0, hence the 0 in the first row; the
    // window's own answer, 1, means the client area.
    const Row rows[] = {
        {true, win::makeLParam(0, win::WM_LBUTTONDOWN), win::makeLParam(0, win::WM_RBUTTONUP)},
        {false, win::makeLParam(1, win::WM_LBUTTONDOWN), win::makeLParam(1, win::WM_RBUTTONUP)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hooked ? "hooked" : "own procedure");
        hookSaw.clear();
        // A watching procedure that passes the answer through sees the platform's own answers.
        static const auto passThrough = [](win::HWND w, win::UINT m, win::WPARAM wp,
                                           win::LPARAM lp) -> win::LRESULT {
            hookSaw.emplace_back(m, lp);
            return win::CallWindowProcA(keptProc, w, m, wp, lp);
        };
        keptProc = win::SetWindowLongA(window.handle(), win::GWL_WNDPROC,
                                       row.hooked ? win::procAddress(&answerZeroHook)
                                                  : win::procAddress(+passThrough));
        QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(widget, Qt::RightButton, {}, QPoint(10, 10));
        win::SetWindowLongA(window.handle(), win::GWL_WNDPROC, keptProc);

        std::vector<win::LPARAM> setCursor;
        bool sawButtonMessage = false;
        for (const auto &[message, lParam] : hookSaw) {
            if (message == win::WM_SETCURSOR) setCursor.push_back(lParam);
            sawButtonMessage |= message == win::WM_LBUTTONDOWN;
        }
        // Comparing whole vectors also fixes order and count: one WM_SETCURSOR for the press, then
        // one for the release, and no more.
        EXPECT_EQ(setCursor, (std::vector<win::LPARAM>{row.leftDown, row.rightUp}));
        EXPECT_EQ(sawButtonMessage, !row.hooked); // hit-test 0 is outside the client area
    }
}

TEST(CaptureWindow, PreviewPaintsTheLivePictureAtItsSizeOrScaled) {
    ConnectedWindow window;
    CaptureWindow *widget = window.widget();
    VideoFormat bars = widget->videoFormat();
    bars.pattern = "smptebars";
    ASSERT_TRUE(widget->changeVideoFormat(bars));
    widget->resize(640, 480);
    const QByteArray referenceBytes = media_probe::referencePattern("smptebars", 320, 240);
    ASSERT_EQ(referenceBytes.size(), 320 * 240 * 3);
    // The image wraps referenceBytes without copying, so the byte array has to outlive it; the
    // size check above, 320 x 240 x 3 = 230400, keeps pixel reads inside it.
    const QImage reference(reinterpret_cast<const uchar *>(referenceBytes.constData()), 320, 240,
                           320 * 3, QImage::Format_RGB888);
    struct Row {
        bool scaled;
        QPoint shown;     // a point of the window
        QPoint inPicture; // the point of the picture it should show
    };
    // The window is 640 x 480 and the picture 320 x 240. Unscaled, the picture sits at the top
    // left, point for point; scaled, coordinates halve, so (630, 10) shows (315, 5).
    const Row rows[] = {{false, {10, 10}, {10, 10}},
                        {false, {20, 230}, {20, 230}},
                        {true, {20, 460}, {10, 230}},
                        {true, {630, 10}, {315, 5}}};
    EXPECT_EQ(window.send(WM_CAP_SET_PREVIEW, 1), 1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shown.y());
        window.send(WM_CAP_SET_SCALE, row.scaled ? 1 : 0);
        const QRgb expected = reference.pixel(row.inPicture);
        // The live picture reaches the window in its own time, so the window is grabbed again
        // until the pixel matches or five seconds pass.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return widget->grab().toImage().pixel(row.shown) == expected; }, 5000))
            << std::hex << widget->grab().toImage().pixel(row.shown) << " " << expected;
    }
    EXPECT_EQ(window.send(WM_CAP_SET_PREVIEW, 0), 1);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return widget->grab().toImage().pixel(10, 10) == qRgb(0, 0, 0); }, 5000));
}

TEST(CaptureWindow, DisplayAndCompressionDialogsSetScaleAndCompressor) {
    ConnectedWindow window;
    answerNextDialog<VideoDisplayDialog>([](VideoDisplayDialog &dialog) {
        dialog.scaleToWindow->setChecked(true);
        Q_EMIT dialog.findChild<QDialogButtonBox *>()->accepted();
    });
    EXPECT_EQ(window.send(WM_CAP_DLG_VIDEODISPLAY), 1);
    EXPECT_EQ(window.status().fScale, 1);

    answerNextDialog<VideoCompressionDialog>([](VideoCompressionDialog &dialog) {
        EXPECT_EQ(dialog.compressorList->item(0)->text(), "Full Frames (Uncompressed)");
        const auto found = dialog.compressorList->findItems("Motion JPEG", Qt::MatchExactly);
        // Guards front() below, which must not be called on an empty list.
        ASSERT_EQ(found.size(), 1);
        dialog.compressorList->setCurrentItem(found.front());
        Q_EMIT dialog.findChild<QDialogButtonBox *>()->accepted();
    });
    EXPECT_EQ(window.send(WM_CAP_DLG_VIDEOCOMPRESSION), 1);
    EXPECT_EQ(window.widget()->compressor(), "mjpeg");

    window.send(WM_CAP_DRIVER_DISCONNECT);
    EXPECT_EQ(window.send(WM_CAP_DLG_VIDEOSOURCE), 0); // no driver, no dialog
}
