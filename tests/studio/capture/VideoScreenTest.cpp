#include "studio/capture/VideoScreen.h"
#include "common/msvideo/MSVIDEO.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/CallBacks.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace studio;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

using testing_support::waitUntil;

capture::CAPSTATUS captureStatus() {
    capture::CAPSTATUS status;
    msvideo::CapGetStatus(Globals.CaptureWindowHandle, status); // answers 0 under the hook
    return status;
}

bool capturing() {
    return captureStatus().fCapturingNow == 1;
}

QString driverName(int index) {
    const QString name = msvideo::CapGetDriverName(index);
    return name.left(name.indexOf(QChar(0)));
}

// A movie of the given length at 10 frames per second into the file, no sound.
void setUpMovie(Master &m, const QString &file, int seconds) {
    Globals.CaptureFileName = file;
    m.MovieFrameRateControl->setValue(10);
    Globals.RecordingFrameRate = 10; // what starting the operation sets
    m.MovieDisableLimit->setValue(0);
    m.MovieHoursControl->setValue(0);
    m.MovieMinutesControl->setValue(0);
    m.MovieSecondsControl->setValue(seconds);
}

} // namespace

class VideoScreenTest : public StudioFixture {};

TEST_F(VideoScreenTest, LoadConnectsTheFirstDriverAndPreviewsIt) {
    Master &m = loadStudio("testcard");
    VideoScreen &screen = VideoScreen::instance();
    EXPECT_EQ(screen.DeviceFamily, "vfw");
    EXPECT_EQ(m.StatusString->Caption(), "Connected");
    EXPECT_EQ(m.StatusTime->Caption(), "00:00:00.00");
    EXPECT_EQ(screen.windowTitle(), driverName(0));
    EXPECT_EQ(m.MasterStatus->panel("resolution").Text(), " Resolution:320x240 ");
    EXPECT_EQ(win::widgetOf(Globals.CaptureWindowHandle)->size(), QSize(320, 240));
    EXPECT_EQ(screen.size(), QSize(320, 240));

    // The test card has every dialog but no overlay.
    EXPECT_TRUE(m.DeviceToolbar->button("fullscreen").Enabled());
    EXPECT_FALSE(m.DeviceToolbar->button("overlay").Enabled());
    EXPECT_FALSE(m.ViewMenu->item(0)->isEnabled());
    for (const char *key : {"source", "display", "format"})
        EXPECT_TRUE(m.DeviceToolbar->button(key).Enabled()) << key;
    EXPECT_EQ(m.DeviceToolbar->button("preview").Value(), 1);
    EXPECT_EQ(m.DeviceToolbar->button("overlay").Value(), 0);

    // The driver's set-up in the movie panel: 66667 us per frame, no limit, a limit of 0 s
    // raised to 1 s; mono 8-bit sound. The panel then takes back what the state file
    // "qnsr.qn3" kept from before the connection: at the first one, the start-up panel (a
    // limit of 1 s, 8000 Hz); the frame rate, still unset then, stays the driver's.
    EXPECT_EQ(m.MovieFrameRateControl->Value(), 15);
    EXPECT_EQ(Globals.CaptureParms.wTimeLimit, 1u);
    EXPECT_EQ(m.MovieHoursControl->Value(), 0);
    EXPECT_EQ(m.MovieMinutesControl->Value(), 0);
    EXPECT_EQ(m.MovieSecondsControl->Value(), 1);
    EXPECT_EQ(m.AudioChannels->Text(), "Mono");
    EXPECT_EQ(m.AudioBits->Text(), "8 bit");
    EXPECT_EQ(m.AudioRate->Text(), " 8000 Hz");
    // The driver captures no sound: the audio switch is off and the format lists rest.
    EXPECT_EQ(m.MovieToolbar->button("audio").Value(), 0);
    EXPECT_TRUE(m.AudioMenu->item(0)->isChecked());
    EXPECT_FALSE(m.AudioRate->isEnabled());
    EXPECT_EQ(Globals.CaptureParms.dwIndexSize, 324000u);
    EXPECT_EQ(Globals.CaptureParms.fYield, 1);

    // The load's movie mode clears "No Limit"; a new connection keeps the panel as it was,
    // through "qnsr.qn3", whatever the driver's own set-up says.
    m.MovieDisableLimit->setValue(1);
    m.DeviceToolbar->clickMenu("device", 1);
    EXPECT_EQ(m.MovieDisableLimit->Value(), 1);
    m.MovieDisableLimit->setValue(0);
    m.DeviceToolbar->clickMenu("device", 1);
    EXPECT_EQ(m.MovieDisableLimit->Value(), 0);
}

TEST_F(VideoScreenTest, TheHookAnswersZeroWhileTheMessagesStillWork) {
    loadStudio();
    capture::CAPSTATUS status{};
    EXPECT_EQ(win::SendMessage(Globals.CaptureWindowHandle, capture::WM_CAP_GET_STATUS,
                               sizeof status, reinterpret_cast<win::LPARAM>(&status)),
              0);
    EXPECT_EQ(status.uiImageWidth, 320u);
    EXPECT_EQ(status.fLiveWindow, 1);
    EXPECT_EQ(VideoScreen::instance().GetFilename(), ""); // the answer is 0, so no name
}

// The copy of a frame is the exception: it says whether the frame reached the clipboard.
TEST_F(VideoScreenTest, CopyingTheFrameUnderTheHookReportsTheCopy) {
    loadStudio();
    ASSERT_TRUE(driverConnected());
    clipboard::clear(clipboard::Target::FrameSlot);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return msvideo::CapEditCopy(Globals.CaptureWindowHandle); }, 10000));
    EXPECT_FALSE(clipboard::frame(clipboard::Target::FrameSlot).isNull());
    VideoScreen::instance().Disconnect();
    EXPECT_FALSE(msvideo::CapEditCopy(Globals.CaptureWindowHandle)); // no window, no copy
}

TEST_F(VideoScreenTest, DisconnectLetsTheDriverGoAndKeepsTheYieldFlag) {
    loadStudio();
    VideoScreen &screen = VideoScreen::instance();
    const win::HWND window = Globals.CaptureWindowHandle;
    Globals.CaptureParms.fYield = 0;
    screen.Disconnect();
    EXPECT_EQ(screen.DeviceFamily, "");
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_EQ(screen.GetFilename(), "Error");
    EXPECT_EQ(readSetting(StudioSettings::CaptureYield), "0");
    screen.Preview(10); // does nothing without a driver
    EXPECT_FALSE(win::IsWindow(Globals.CaptureWindowHandle));
}

TEST_F(VideoScreenTest, ClosingTheFormLetsTheDriverGoAndTheNextChoiceBringsItBack) {
    Master &m = loadStudio();
    const win::HWND window = Globals.CaptureWindowHandle;
    ASSERT_EQ(m.ClientArea->subWindowList().size(), 1);
    m.ClientArea->subWindowList().first()->close(); // the child window's close box
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(VideoScreen::loaded());
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_TRUE(m.ClientArea->subWindowList().isEmpty());

    m.DeviceToolbar->clickMenu("device", 1);
    EXPECT_EQ(VideoScreen::instance().DeviceFamily, "vfw");
    EXPECT_EQ(m.ClientArea->subWindowList().size(), 1);
}

// Nobody may answer a box while the desktop session ends: a state file that cannot be written
// then goes to the log; any other close tells the user.
TEST_F(VideoScreenTest, AnUnwritableStateFileIsToldUnlessTheSessionEnds) {
    for (const CloseMode mode : {CloseMode::SessionEnd, CloseMode::Code}) {
        SCOPED_TRACE(mode == CloseMode::SessionEnd ? "session end" : "code");
        testing_support::TempFolder program;
        FixProgramFolder(program.path());
        loadStudio();
        QFile::remove(program.file("qnsr.qn3"));
        QDir(program.path()).mkdir("qnsr.qn3"); // a folder where the file would go
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        Master::instance().unloadBy(mode);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool told = false;
        for (const ui::ShownDialog &box : ui::DialogSeam::shown())
            told = told || box.text.contains("qnsr.qn3");
        EXPECT_EQ(told, mode == CloseMode::Code);
    }
}

TEST_F(VideoScreenTest, ADriverThatDoesNotConnectIsReported) {
    Master &m = loadStudio("testcard");
    const win::HWND before = Globals.CaptureWindowHandle;
    Globals.DeviceIndex = 0;
    VideoScreen &screen = VideoScreen::instance();
    screen.Disconnect();
    screen.DeviceFamily = "vfw";
    Globals.DeviceIndex = 4; // no such driver
    screen.Initialize();
    EXPECT_EQ(screen.DeviceFamily, "0");
    EXPECT_EQ(m.StatusString->Caption(), "Not Connected");
    EXPECT_EQ(screen.windowTitle(), "No Signal");
    EXPECT_EQ(m.MasterStatus->panel("resolution").Text(), "N/A");
    EXPECT_FALSE(m.DeviceToolbar->button("fullscreen").Enabled());
    EXPECT_FALSE(win::IsWindow(before));
    EXPECT_FALSE(win::IsWindow(Globals.CaptureWindowHandle));
}

TEST_F(VideoScreenTest, RecordsAMovieWithThePanelsSettingsAndReportsItsProgress) {
    Master &m = loadStudio();
    const QString movie = folder.file("movie.avi");
    const QString other = folder.file("keep.avi");
    writeFile(movie, "an older recording");
    writeFile(other, "the user's own");
    setUpMovie(m, movie, 2);
    m.AudioChannels->setListIndex(1);
    m.AudioBits->setListIndex(1);
    m.AudioRate->setListIndex(3);

    VideoScreen::instance().Record();
    EXPECT_EQ(m.OperationBar->button("record").Image(), "stop");
    EXPECT_EQ(m.StatusString->Caption(), "Recording");

    // The sound format went to the capture window although the size query reads 0 under the
    // window hook.
    capture::WAVEFORMATEX format;
    msvideo::CapGetAudioFormat(Globals.CaptureWindowHandle, format, sizeof format);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.nAvgBytesPerSec, 4u * 44100u);
    EXPECT_EQ(format.nBlockAlign, 4);

    // The status pump shows the running time and the dropped frames while frames come in.
    const QRegularExpression running("^00:00:0[0-2]\\.\\d\\d$");
    EXPECT_TRUE(waitUntil([&] {
        return running.match(m.StatusTime->Caption()).hasMatch() &&
               !m.DroppedString->Caption().isEmpty();
    }));
    EXPECT_TRUE(waitUntil([&] { return m.StatusString->Caption() == "Stopped"; }));
    EXPECT_EQ(m.OperationBar->button("record").Image(), "record");
    EXPECT_TRUE(m.OperationBar->button("autostart").Enabled());
    EXPECT_TRUE(m.MasterTimer2->Enabled());

    const ProbedMovie probed = probeMovie(movie);
    EXPECT_EQ(probed.frames, 20);
    EXPECT_EQ(probed.width, 320);
    EXPECT_EQ(probed.height, 240);
    EXPECT_EQ(readFile(other), "the user's own");
}

// Without yield the recording runs inside Record and holds the program until it ends; the
// next pump tick finishes it, here with the information list the movie panel asks for.
TEST_F(VideoScreenTest, RecordsWithoutYieldInsideTheCallAndAppendsTheInformationList) {
    Master &m = loadStudio();
    const QString movie = folder.file("exclusive.avi");
    setUpMovie(m, movie, 1);
    Globals.CaptureParms.fYield = 0;
    Globals.AviOtherInfo[0] = "(c) Morvanel test";
    m.MovieToolbar->button("writeinfo").setValue(1);
    // The pump would otherwise be free to finish the capture as the call unwinds.
    m.MasterTimer->setEnabled(false);

    VideoScreen::instance().Record();
    EXPECT_FALSE(capturing()); // over when the call returns
    EXPECT_EQ(m.DroppedString->Caption(), "Exclusive Task");
    EXPECT_EQ(m.StatusTime->Caption(), "");
    EXPECT_TRUE(Globals.CaptureEnded);

    m.MasterTimer->setEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return m.StatusString->Caption() == "Stopped"; }));
    EXPECT_EQ(probeMovie(movie).frames, 10);
    EXPECT_TRUE(readFile(movie).contains("(c) Morvanel test"));
}

// A close asked for while an exclusive recording holds the program is acted on once it has
// ended; sound asked for with no sound source is told on the status bar.
TEST_F(VideoScreenTest, AnExclusiveRecordingKeepsACloseRequestAndTellsOfMissingSound) {
    qputenv("MORVANEL_CAPTURE_AUDIO", "none");
    Master &m = loadStudio();
    const QString movie = folder.file("held.avi");
    setUpMovie(m, movie, 1);
    Globals.CaptureParms.fYield = 0;
    m.MovieToolbar->button("audio").setValue(1);
    m.MasterTimer->setEnabled(false);

    // The close box is pressed once the capture runs.
    struct CloseDuringCapture : QObject {
        Master *window;
        bool asked = false;
        bool eventFilter(QObject *, QEvent *) override {
            if (!asked && capturing()) {
                asked = true;
                QCoreApplication::postEvent(window, new QCloseEvent);
            }
            return false;
        }
    } closer;
    closer.window = &m;
    qApp->installEventFilter(&closer);
    ui::DialogSeam::push(ui::vbNo);
    VideoScreen::instance().Record();
    qApp->removeEventFilter(&closer);
    ASSERT_TRUE(closer.asked);
    EXPECT_EQ(m.MasterStatus->panel("filename").Text(),
              "Filename: " + movie + " - No sound source: the movie is recorded without sound.");

    const QString question = m.windowTitle() + "\r\n\r\nAre you sure you want to quit ?";
    EXPECT_TRUE(waitUntil([&] {
        return ui::DialogSeam::lastShown() && ui::DialogSeam::lastShown()->text == question;
    }));
    EXPECT_TRUE(Master::loaded()); // the answer was No
    qunsetenv("MORVANEL_CAPTURE_AUDIO");
}

// An image series into a movie counts its frames through the same status; with the manual
// trigger the count shows, and closing the series finishes it like a recording.
TEST_F(VideoScreenTest, AnImageSeriesShowsItsFrameCountAndEndsLikeARecording) {
    Master &m = loadStudio();
    m.MasterTimer->setEnabled(false);
    m.MasterBar->band("movie").setVisible(false);
    m.MasterBar->band("multiple").setVisible(true);
    m.Shooter->setVisible(true);
    m.DroppedString->setCaption("left over");
    const QString movie = folder.file("series.avi");
    Globals.CaptureFileName = movie;
    Globals.RecordingFrameRate = 10;
    Globals.CaptureParms.dwRequestMicroSecPerFrame = 100000;
    VideoScreen &screen = VideoScreen::instance();
    screen.SetCaptureParameters();
    screen.OpenMultipleImage();
    for (int shot = 0; shot < 3; ++shot)
        screen.CaptureSingle();
    EXPECT_EQ(m.StatusString->Caption(), "Capturing Frame");

    UpdateCaptureStatus(Globals.LastStatusId);
    EXPECT_EQ(m.StatusString->Caption(), "3 frames captured");
    EXPECT_EQ(m.StatusTime->Caption(), "00:00:00.03");
    EXPECT_EQ(m.DroppedString->Caption(), ""); // no dropped frames outside the movie band

    msvideo::CapCaptureSingleFrameClose(Globals.CaptureWindowHandle);
    UpdateCaptureStatus(Globals.LastStatusId);
    EXPECT_EQ(m.StatusString->Caption(), "Stopped");
    EXPECT_EQ(probeMovie(movie).frames, 3);
}

TEST_F(VideoScreenTest, AnInformationListTheMovieRefusesIsReportedAndLeavesTheFileAlone) {
    Master &m = loadStudio();
    m.MasterTimer->setEnabled(false); // the pump runs by hand here
    const QString movie = folder.file("replaced.avi");
    setUpMovie(m, movie, 1);
    m.MovieToolbar->button("writeinfo").setValue(1);
    VideoScreen::instance().Record();
    ASSERT_TRUE(waitUntil([] { return !capturing(); }));

    // Something else took the movie's place before the end was handled.
    const QByteArray notAMovie("not a movie at all");
    writeFile(movie, notAMovie);
    UpdateCaptureStatus(Globals.LastStatusId ? Globals.LastStatusId : 301);
    EXPECT_EQ(m.StatusString->Caption(), "Stopped - AVI information not written");
    EXPECT_EQ(readFile(movie), notAMovie);
}

TEST_F(VideoScreenTest, TheEndOfARecordingIsNotLostToAStatusClearedAfterIt) {
    Master &m = loadStudio();
    m.MasterTimer->setEnabled(false); // the pump runs by hand here
    setUpMovie(m, folder.file("short.avi"), 1);
    VideoScreen::instance().Record();
    ASSERT_TRUE(waitUntil([] { return !capturing(); }));

    Globals.LastStatusId = 0; // the capture window cleared its status after the end
    UpdateCaptureStatus(Globals.LastStatusId);
    EXPECT_EQ(m.StatusString->Caption(), "Stopped");
    EXPECT_FALSE(Globals.CaptureEnded);
    EXPECT_EQ(probeMovie(folder.file("short.avi")).frames, 10);

    // With no end pending, status 0 changes nothing, not even the status record.
    Globals.CaptureStatus = {};
    m.StatusString->setCaption("unchanged");
    UpdateCaptureStatus(0);
    EXPECT_EQ(Globals.CaptureStatus.uiImageWidth, 0u);
    EXPECT_EQ(m.StatusString->Caption(), "unchanged");
}

TEST_F(VideoScreenTest, ARecordingThatCannotStartSaysSoAndSparesOtherFiles) {
    Master &m = loadStudio();
    QDir(folder.path()).mkdir("folder.avi");
    struct Row {
        const char *what;
        QString file;
        double framesPerSecond;
        QString statusStart;
    };
    const Row rows[] = {
        {"a missing folder", folder.file("missing/new.avi"), 10, "Cannot write "},
        {"a folder by that name", folder.file("folder.avi"), 10, "Cannot write "},
        {"a frame rate of 0", folder.file("new.avi"), 0, "Not recording: The frame rate is 0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString previous = folder.file("previous.avi");
        writeFile(previous, "a movie the user keeps");
        VideoScreen::instance().SetFilename(previous); // the capture window's last file
        setUpMovie(m, row.file, 1);
        Globals.MovieFrameRate = row.framesPerSecond;
        VideoScreen::instance().Record();
        EXPECT_TRUE(m.StatusString->Caption().startsWith(row.statusStart))
            << m.StatusString->Caption().toStdString();
        EXPECT_FALSE(capturing());
        EXPECT_EQ(m.OperationBar->button("record").Image(), "record");
        EXPECT_EQ(readFile(previous), "a movie the user keeps");
        EXPECT_TRUE(QFileInfo(folder.file("folder.avi")).isDir());
    }
}

TEST_F(VideoScreenTest, ARightButtonReleaseOverTheVideoPopsUpTheVideoSettingsMenu) {
    Master &m = loadStudio();
    m.show();
    QWidget *video = win::widgetOf(Globals.CaptureWindowHandle);
    const QPointF inside(10, 10);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, video->mapToGlobal(inside),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(video, &release);
    QMenu *menu = m.Menus->MainMenu.value(3);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Video &Settings");
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(VideoScreenTest, ALeftButtonPressOverTheVideoDragsTheForm) {
    Master &m = loadStudio();
    m.show();
    QWidget *video = win::widgetOf(Globals.CaptureWindowHandle);
    QWidget *form = m.ClientArea->subWindowList().first();
    const QPoint formAt = form->pos();
    const QPointF inside(10, 10);
    const QPoint start = video->mapToGlobal(inside.toPoint());
    QCursor::setPos(start);
    QMouseEvent press(QEvent::MouseButtonPress, inside, start, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(video, &press);

    const QPoint end = start + QPoint(20, 30);
    QMouseEvent move(QEvent::MouseMove, inside, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(video, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(video, &release);
    EXPECT_EQ(form->pos(), formAt + QPoint(20, 30));
}

TEST_F(VideoScreenTest, StillsComeFromTheDriverOrElseFromTheBuiltInPicture) {
    loadStudio();
    VideoScreen &screen = VideoScreen::instance();
    const QString live = folder.file("live.bmp");
    screen.ImageOnFile(live);
    EXPECT_EQ(QImage(live).size(), QSize(320, 240));
    screen.Disconnect();
    const QString still = folder.file("still.bmp");
    screen.ImageOnFile(still);
    EXPECT_EQ(QImage(still).size(), QSize(320, 200));
}
