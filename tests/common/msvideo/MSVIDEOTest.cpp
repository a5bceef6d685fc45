/*
 * Drives the capture window through the library's functions with a test card as the driver, and
 * checks both what they return and which messages reach the window. StudioWindow makes and
 * connects the window, then puts watchingProc in front of its own procedure; that logs each
 * message in sent and passes it on. The log, the kept procedure and the answer switch are shared
 * by the whole file, so a single StudioWindow may live at a time.
 */
#include "common/msvideo/MSVIDEO.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/CaptureApi.h"
#include "tests/platform/capture/DriverSetting.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace msvideo;
using namespace capture;

namespace {

// What the capture window was sent, seen by a procedure that subclasses it the way the
// programs do and passes every message on unchanged.
std::vector<std::pair<win::UINT, win::WPARAM>> sent;
// The procedure that was in place before, which still does the work. It is a global because a
// window procedure is a plain function with no object to ask.
std::intptr_t keptProc = 0;
bool answerZero = false;

win::LRESULT watchingProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                          win::LPARAM lParam) {
    // The message is logged and handled first, and only its answer is replaced, so with answerZero
    // set the work is done although the caller reads 0.
    sent.emplace_back(message, wParam);
    const win::LRESULT answer = win::CallWindowProcA(keptProc, window, message, wParam, lParam);
    return answerZero ? 0 : answer;
}

class StudioWindow {
public:
    StudioWindow()
        : setting_("testcard") {
        form_.resize(800, 600);
        window_ = CapCreateWindow(win::handleOf(&form_));
        EXPECT_TRUE(CapDriverConnect(window_, 0));
        // Installed after connecting, so the messages of the connection are not logged; the
        // clearing below drops those of an earlier window.
        keptProc = win::SetWindowLongA(window_, win::GWL_WNDPROC, win::procAddress(&watchingProc));
        sent.clear();
        answerZero = false;
    }
    ~StudioWindow() {
        // A test may have disconnected already, which destroys the window.
        if (win::IsWindow(window_)) CapDriverDisconnect(window_);
    }
    HWND handle() const { return window_; }
    QWidget *widget() const { return win::widgetOf(window_); }
    // Searches from the end, so the newest message of that kind counts and the log need not be
    // cleared between rows. If none was sent, the recorded failure fails the test even where 0 is
    // expected.
    win::WPARAM lastWParam(win::UINT message) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->first == message) return it->second;
        ADD_FAILURE() << "message " << message << " was not sent";
        return 0;
    }

private:
    // Declared first, so the driver is chosen before the constructor's body connects to it.
    DriverSetting setting_;
    QWidget form_;
    HWND window_ = 0;
};

} // namespace

TEST(MSVIDEO, RatesAndFrameTimesRoundHalfToEven) {
    struct Row {
        double framesPerSecond;
        std::int32_t microSeconds;
    };
    // 1000000 / 29.97 gives 33366.7, so 33367; 2000000 frames give exactly 0.5, which goes to the
    // even 0. A rate of 0 gives 0 and no division error.
    for (const Row &row : {Row{29.97, 33367}, Row{0, 0}, Row{15, 66667}, Row{30, 33333},
                           Row{2000000, 0}, Row{4000000, 0}, Row{2.5, 400000}}) {
        SCOPED_TRACE(row.framesPerSecond);
        EXPECT_EQ(MicroSecondsPerFrame(row.framesPerSecond), row.microSeconds);
    }
    struct SetupRow {
        DWORD microSeconds;
        std::int32_t framesPerSecond;
    };
    // The same rule the other way: 400000 microseconds are 2.5 frames, rounded to the even 2, and
    // 2000000 are 0.5, rounded to 0.
    for (const SetupRow &row : {SetupRow{66667, 15}, SetupRow{0, 0}, SetupRow{33367, 30},
                                SetupRow{400000, 2}, SetupRow{2000000, 0}}) {
        SCOPED_TRACE(row.microSeconds);
        CAPTUREPARMS parms;
        parms.dwRequestMicroSecPerFrame = row.microSeconds;
        EXPECT_EQ(FramesPerSecondFromSetup(parms), row.framesPerSecond);
    }
}

TEST(MSVIDEO, PreviewSendsTheRateInMillisecondsAndScaleItsFlag) {
    StudioWindow window;
    struct Row {
        std::int16_t framesPerSecond;
        win::WPARAM milliseconds;
    };
    // 1000 / 16 is 62.5 and goes to the even 62, while 1000 / 15 goes up to 67. Zero and negative
    // rates are sent as 0.
    for (const Row &row : {Row{15, 67}, Row{30, 33}, Row{16, 62}, Row{0, 0}, Row{-4, 0}}) {
        SCOPED_TRACE(row.framesPerSecond);
        EXPECT_TRUE(CapPreview(window.handle(), row.framesPerSecond));
        EXPECT_EQ(window.lastWParam(WM_CAP_SET_PREVIEW), 1u);
        EXPECT_EQ(window.lastWParam(WM_CAP_SET_PREVIEWRATE), row.milliseconds);
    }
    EXPECT_TRUE(CapPreviewScale(window.handle(), true));
    EXPECT_EQ(window.lastWParam(WM_CAP_SET_SCALE), 1u);
    EXPECT_TRUE(CapPreviewScale(window.handle(), false));
    EXPECT_EQ(window.lastWParam(WM_CAP_SET_SCALE), 0u);
}

// The buffers come back uncut, so a caller must strip the filling itself: 13 characters of name
// and 115 nulls. The version has 12 characters, one null and then 115 blanks. An index without a
// driver gives the short text Error! instead.
TEST(MSVIDEO, DriverNamesAreWhole128CharacterBuffers) {
    DriverSetting setting("testcard:Studio Camera,testcard");
    const QString name = CapGetDriverName(0);
    ASSERT_EQ(name.size(), 128);
    EXPECT_EQ(name.left(13), "Studio Camera");
    EXPECT_EQ(name.mid(13), QString(115, QChar('\0')));

    const QString version = CapGetDriverVersion(1);
    ASSERT_EQ(version.size(), 128);
    EXPECT_EQ(version.left(13), QString("Version: 1.0") + QChar('\0'));
    EXPECT_EQ(version.mid(13), QString(115, QChar(' ')));

    EXPECT_EQ(CapGetDriverName(2), "Error!");
    EXPECT_EQ(CapGetDriverVersion(-1), "Error!");
}

TEST(MSVIDEO, CountsDriversUpToTheFirstMissingOne) {
    struct Row {
        const char *setting;
        std::int16_t count;
    };
    for (const Row &row :
         {Row{"none", 0}, Row{"testcard", 1}, Row{"testcard,testcard:B,testcard:C", 3}}) {
        SCOPED_TRACE(row.setting);
        DriverSetting setting(row.setting);
        EXPECT_EQ(CapDriverCount(), row.count);
        EXPECT_EQ(CapDriversPresent(), row.count >= 1);
    }
}

// The arguments run top, left, height, width, while QRect takes left, top, width, height. All
// zeros keep the position and take the video's 320 by 240; a position with a zero size moves the
// window at the video's size.
TEST(MSVIDEO, SetWindowPosSizesToTheVideoMovesOrDoesBoth) {
    StudioWindow window;
    QWidget *widget = window.widget();
    widget->setGeometry(7, 9, 160, 120);
    const std::int32_t zero = 0;
    EXPECT_TRUE(CapSetWindowPos(window.handle(), zero, zero, zero, zero));
    EXPECT_EQ(widget->geometry(), QRect(7, 9, 320, 240));

    const std::int32_t top = 20, left = 30;
    EXPECT_TRUE(CapSetWindowPos(window.handle(), top, left, zero, zero));
    EXPECT_EQ(widget->geometry(), QRect(30, 20, 320, 240));

    const std::int32_t height = 100, width = 200;
    EXPECT_TRUE(CapSetWindowPos(window.handle(), top, left, height, width));
    EXPECT_EQ(widget->geometry(), QRect(30, 20, 200, 100));

    const std::int32_t huge = 2147483647, one = 1;
    // A top at the largest 32-bit value raises a runtime error instead of wrapping round.
    EXPECT_THROW(CapSetWindowPos(window.handle(), huge, one, zero, zero), basic::RuntimeError);
    EXPECT_FALSE(CapSetWindowPos(0, zero, zero, zero, zero)); // no window, no status
}

TEST(MSVIDEO, UnderAProcedureAnsweringZeroResultsReadFalseButMessagesWork) {
    StudioWindow window;
    testing_support::TempFolder folder;
    EXPECT_TRUE(CapFileSetCaptureFile(window.handle(), folder.file("a.avi")));
    EXPECT_EQ(CapFileGetCaptureFile(window.handle()), folder.file("a.avi"));

    answerZero = true;
    CAPSTATUS status;
    EXPECT_FALSE(CapGetStatus(window.handle(), status));
    // The record was filled in although the call reported false.
    EXPECT_EQ(status.uiImageWidth, 320u);
    EXPECT_EQ(CapFileGetCaptureFile(window.handle()), "");
    EXPECT_FALSE(CapFileSaveDib(window.handle(), folder.file("still.bmp")));
    // The file may appear after the call returns, so the test waits up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder.file("still.bmp")); }, 5000));
    EXPECT_EQ(CapGetAudioFormatSize(window.handle()), 0);
    answerZero = false;
    EXPECT_EQ(CapGetAudioFormatSize(window.handle()), 18);
}

TEST(MSVIDEO, RecordsGoToTheWindowAndComeBack) {
    StudioWindow window;
    CAPTUREPARMS parms;
    ASSERT_TRUE(CapCaptureGetSetup(window.handle(), parms));
    parms.wPercentDropForError = 7;
    parms.dwIndexSize = 324000;
    ASSERT_TRUE(CapCaptureSetSetup(window.handle(), parms));
    CAPTUREPARMS back{};
    ASSERT_TRUE(CapCaptureGetSetup(window.handle(), back));
    EXPECT_EQ(back.wPercentDropForError, 7u);
    EXPECT_EQ(back.dwIndexSize, 324000u);

    CAPDRIVERCAPS caps;
    EXPECT_TRUE(CapDriverGetCaps(window.handle(), caps));
    EXPECT_EQ(caps.fHasDlgVideoFormat, 1);

    WAVEFORMATEX format;
    format.nChannels = 2;
    format.wBitsPerSample = 16;
    format.nSamplesPerSec = 22050;
    EXPECT_TRUE(CapSetAudioFormat(window.handle(), format, CapGetAudioFormatSize(window.handle())));
    // A size of 0 is refused, and the format set before stays, as the reading below shows.
    EXPECT_FALSE(CapSetAudioFormat(window.handle(), format, 0));
    WAVEFORMATEX read{};
    EXPECT_TRUE(CapGetAudioFormat(window.handle(), read, 22));
    EXPECT_EQ(read.nSamplesPerSec, 22050u);
    // Two channels of 16 bits make 2 * 16 / 8 = 4 bytes; the test never sets this field itself.
    EXPECT_EQ(read.nBlockAlign, 4);
}

// After the disconnect the handle names no window, and later calls with it must answer false or an
// empty text.
TEST(MSVIDEO, DisconnectDestroysTheWindow) {
    StudioWindow window;
    const HWND handle = window.handle();
    EXPECT_TRUE(CapDriverDisconnect(handle));
    EXPECT_FALSE(win::IsWindow(handle));
    EXPECT_FALSE(CapDriverDisconnect(handle));
    EXPECT_FALSE(CapDriverConnect(handle, 0));
    EXPECT_EQ(CapFileGetCaptureFile(handle), "");
}
