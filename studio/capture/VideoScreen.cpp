#include "studio/capture/VideoScreen.h"

#include "common/msvideo/MSVIDEO.h"
#include "common/windowsapi/WinApi32.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/CaptureApi.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Timer.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/CallBacks.h"
#include "studio/capture/CaptureModes.h"
#include "studio/params/CaptureParameters.h"
#include "studio/window/Master.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <iterator>

namespace studio {
namespace {

using namespace msvideo;

constexpr std::uint32_t IndexSizeForLongMovies = 324000;
constexpr win::UINT SWP_NOSENDCHANGING = 0x0400;
// The state file that carries the panels' set-up across a change of driver.
const QString NoSoundSourceText =
    QStringLiteral("No sound source: the movie is recorded without sound.");
const QLatin1StringView StateFile(ConnectionStateFileName.data(),
                                  static_cast<qsizetype>(ConnectionStateFileName.size()));
constexpr int AudioRateCount = static_cast<int>(std::size(AudioRates));

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// A timer held still for as long as this lives, however the step ends.
class PausedTimer {
public:
    explicit PausedTimer(ui::Timer &timer)
        : timer_(timer)
        , wasEnabled_(timer.Enabled()) {
        timer_.setEnabled(false);
    }
    ~PausedTimer() { timer_.setEnabled(wasEnabled_); }
    PausedTimer(const PausedTimer &) = delete;
    PausedTimer &operator=(const PausedTimer &) = delete;

private:
    ui::Timer &timer_;
    bool wasEnabled_;
};

win::HWND captureWindow() {
    return Globals.CaptureWindowHandle;
}

Master &master() {
    return Master::instance();
}

ui::ToolbarButton &deviceButton(const char *key) {
    return master().DeviceToolbar->button(QString::fromLatin1(key));
}

void setMousePointer(int pointer) {
    ui::setMousePointer(&master(), pointer);
}

// The 128-character driver texts carry NULs after the name; a caption shows the name.
QString upToFirstNul(const QString &text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

VideoScreen::VideoScreen()
    : mira(new QLabel(this))
    , MotionPicture(new PictureBox(this)) {
    setWindowTitle(QStringLiteral("Video"));
    mira->setPixmap(QPixmap::fromImage(miraPicture()));
    mira->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mira->setGeometry(0, 0, 320, 200);
    mira->installEventFilter(this);
    MotionPicture->hide();
    resize(320, 200);
}

VideoScreen::~VideoScreen() = default;

void VideoScreen::Form_Load() {
    QMdiSubWindow *child = master().ClientArea->addSubWindow(this);
    child->show();
}

// Painted once: every shot and snapshot hands it over before the live frame.
QImage VideoScreen::miraPicture() {
    static const QImage picture = paintMiraPicture();
    return picture;
}

QImage VideoScreen::paintMiraPicture() {
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(32, 32, 48));
    QPainter painter(&picture);
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(picture.rect().adjusted(4, 4, -5, -5));
    QFont font = painter.font();
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("No video\nChoose a device"));
    return picture;
}

// --- connection ------------------------------------------------------------------------------

void VideoScreen::Disconnect() {
    basic::resumeNext([] { writeSetting(StudioSettings::PopUpViewer, Globals.PopUpViewer); });
    basic::resumeNext([] { writeSetting(StudioSettings::AutoPlay, Globals.AutoPlay); });
    basic::resumeNext([] { writeSetting(StudioSettings::EventSounds, Globals.EventSounds); });
    // The panels' set-up survives the change of driver through the state file; a window left
    // behind by the main window has no set-up to keep.
    if (Master::loaded()) saveStateFile(Globals.AppFolder + StateFile, stateFileReport);
    if (connected()) {
        endCaptureBeforeDisconnect();
        basic::resumeNext([] {
            writeSetting(StudioSettings::CaptureYield,
                         QString::number(Globals.CaptureParms.fYield));
        });
        letPendingEventsRun();
        CapSetCallbackOnStatus(captureWindow(), 0);
        windowsapi::UnhookWindowProc(captureWindow());
        CapDriverDisconnect(captureWindow());
    }
    DeviceFamily.clear();
}

// A capture still running when the driver is let go (the studio ends, another driver is chosen)
// stops as the user's stop stops it, and its end is handled now as the status pump handles it:
// the movie finished with the information list it was set to carry, the series closed, the
// status line told. The pump cannot do it later: the capture window goes with the driver.
void VideoScreen::endCaptureBeforeDisconnect() {
    capture::CAPSTATUS status;
    CapGetStatus(captureWindow(), status);
    if (status.fCapturingNow == 1) {
        CapCaptureStop(captureWindow());
        CapCaptureSingleFrameClose(captureWindow());
    }
    if (capture::capCaptureEnded(captureWindow())) Globals.CaptureEnded = true;
    // A window left behind by the main window has no panel to finish the capture for.
    if (Globals.CaptureEnded && Master::loaded())
        basic::resumeNext([] { UpdateCaptureStatus(capture::IDS_CAP_END); });
}

void VideoScreen::Initialize() {
    setMousePointer(ui::vbHourglass);
    setWindowTitle(QStringLiteral("Initializing..."));
    letPendingEventsRun();
    if (!connected()) {
        setMousePointer(ui::vbDefault);
        return;
    }
    Master &m = master();
    CapDriverDisconnect(captureWindow());
    Globals.CaptureWindowHandle = CapCreateWindow(win::handleOf(this));
    CapSetCallbackOnStatus(captureWindow(),
                           reinterpret_cast<std::intptr_t>(&CaptureStatusCallback));
    if (!CapDriverConnect(captureWindow(), Globals.DeviceIndex)) {
        CapDriverDisconnect(captureWindow());
        m.StatusString->setCaption(QStringLiteral("Not Connected"));
        setWindowTitle(QStringLiteral("No Signal"));
        m.MasterStatus->panel(QStringLiteral("resolution")).setText(QStringLiteral("N/A"));
        setMousePointer(ui::vbDefault);
        deviceButton("fullscreen").setEnabled(false);
        DeviceFamily = QStringLiteral("0");
        return;
    }
    m.StatusString->setCaption(QStringLiteral("Connected"));
    m.StatusTime->setCaption(QStringLiteral("00:00:00.00"));
    deviceButton("fullscreen").setEnabled(true);

    CapDriverGetCaps(captureWindow(), Globals.DriverCaps);
    FitWindowToVideo();
    CapDriverGetCaps(captureWindow(), Globals.DriverCaps);
    CapGetStatus(captureWindow(), Globals.CaptureStatus);
    CapCaptureGetSetup(captureWindow(), Globals.CaptureParms);
    showDriverCapabilities();

    CapGetStatus(captureWindow(), Globals.CaptureStatus);
    if (Globals.CaptureStatus.fOverlayWindow == 1 && Globals.DriverCaps.fHasOverlay == 1)
        Overlay();
    else
        Preview(Globals.PreviewFrameRate);

    CapGetAudioFormat(captureWindow(), Globals.AudioFormat, 22);
    showAudioFormat();
    SetAudioEnabled(Globals.CaptureParms.fCaptureAudio != 0);
    showMovieSettings();
    m.MasterStatus->panel(QStringLiteral("filename"))
        .setText(QStringLiteral("Filename: ") + CapFileGetCaptureFile(captureWindow()));

    // From here on the capture window answers 0 to every message.
    windowsapi::HookWindowProc(captureWindow(), win::procAddress(&CaptureWindowProc));
    Globals.CaptureParms.fYield =
        basic::toInt32(basic::numericValue(readSetting(StudioSettings::CaptureYield)));
    loadStateFile(Globals.AppFolder + StateFile);
    Globals.CaptureParms.dwIndexSize = IndexSizeForLongMovies;
    setMousePointer(ui::vbDefault);
}

void VideoScreen::showDriverCapabilities() {
    const capture::CAPDRIVERCAPS &caps = Globals.DriverCaps;
    Master &m = master();
    deviceButton("overlay").setEnabled(caps.fHasOverlay != 0);
    m.ViewMenu->item(0)->setEnabled(caps.fHasOverlay != 0);
    deviceButton("source").setEnabled(caps.fHasDlgVideoSource != 0);
    m.VideoMenu->item(0)->setEnabled(caps.fHasDlgVideoSource != 0);
    deviceButton("display").setEnabled(caps.fHasDlgVideoDisplay != 0);
    m.VideoMenu->item(2)->setEnabled(caps.fHasDlgVideoDisplay != 0);
    deviceButton("format").setEnabled(caps.fHasDlgVideoFormat != 0);
    m.VideoMenu->item(1)->setEnabled(caps.fHasDlgVideoFormat != 0);
}

void VideoScreen::showAudioFormat() {
    const capture::WAVEFORMATEX &format = Globals.AudioFormat;
    Master &m = master();
    m.AudioChannels->setListIndex(format.nChannels == 1 ? 0 : 1);
    m.AudioBits->setListIndex(format.wBitsPerSample == 8 ? 0 : 1);
    for (int index = 0; index < AudioRateCount; ++index)
        if (format.nSamplesPerSec == AudioRates[index]) m.AudioRate->setListIndex(index);
}

void VideoScreen::showMovieSettings() {
    capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    Master &m = master();
    const std::int32_t framesPerSecond = FramesPerSecondFromSetup(parms);
    m.MovieFrameRateControl->setValue(framesPerSecond >= 2 ? framesPerSecond : 12);
    m.MovieDisableLimit->setValue(parms.fLimitEnabled == 1 ? 0 : 1);
    if (parms.wTimeLimit == 0) parms.wTimeLimit = 1;
    const auto limit = static_cast<std::int32_t>(parms.wTimeLimit);
    m.MovieHoursControl->setValue(windowsapi::SecondsToHours(limit));
    m.MovieMinutesControl->setValue(windowsapi::SecondsToMinutes(limit));
    m.MovieSecondsControl->setValue(windowsapi::SecondsToSeconds(limit));
}

void VideoScreen::FitWindowToVideo() {
    if (!connected()) return;
    CapGetStatus(captureWindow(), Globals.CaptureStatus);
    const int width = static_cast<int>(Globals.CaptureStatus.uiImageWidth);
    const int height = static_cast<int>(Globals.CaptureStatus.uiImageHeight);
    win::SetWindowPos(captureWindow(), 0, 0, 0, width, height,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | SWP_NOSENDCHANGING);
    setWindowTitle(upToFirstNul(CapGetDriverName(Globals.DeviceIndex)));
    master()
        .MasterStatus->panel(QStringLiteral("resolution"))
        .setText(QStringLiteral(" Resolution:") + QString::number(width) + QLatin1Char('x') +
                 QString::number(height) + QLatin1Char(' '));
    // The form is sized so that its inside holds the video exactly: the frame around it is the
    // child window's own, whatever height its caption has on this desktop.
    const QSize client(width, height);
    if (auto *child = qobject_cast<QMdiSubWindow *>(parentWidget()))
        child->resize(child->size() - size() + client);
    resize(client);
    mira->setGeometry(0, 0, width, height);
}

void VideoScreen::RefreshWindow() {
    FitWindowToVideo();
}

// --- dialogs, overlay and preview --------------------------------------------------------------

void VideoScreen::VideoSource() {
    if (!connected()) return;
    CapDlgVideoSource(captureWindow());
    RefreshWindow(); // the video size may have changed
}

void VideoScreen::VideoDisplay() {
    if (!connected()) return;
    CapDlgVideoDisplay(captureWindow());
    RefreshWindow();
}

void VideoScreen::VideoFormat() {
    if (!connected()) return;
    CapDlgVideoFormat(captureWindow());
    RefreshWindow();
}

void VideoScreen::VideoCompressionDialog() {
    if (!connected()) return;
    CapDlgVideoCompression(captureWindow());
}

// A driver without overlay (the test card, V4L2 cameras) previews instead, so the view buttons
// and the parameter files say what is shown rather than a mode it cannot have.
void VideoScreen::Overlay() {
    if (!connected()) return;
    if (Globals.DriverCaps.fHasOverlay == 0) {
        Preview(Globals.PreviewFrameRate);
        return;
    }
    CapOverlay(captureWindow());
    CapGetStatus(captureWindow(), Globals.CaptureStatus);
    showViewButtons();
}

void VideoScreen::Preview(std::int16_t framesPerSecond) {
    if (!connected()) return;
    CapPreview(captureWindow(), framesPerSecond);
    CapGetStatus(captureWindow(), Globals.CaptureStatus);
    showViewButtons();
}

void VideoScreen::showViewButtons() {
    if (Globals.CaptureStatus.fLiveWindow == 1) {
        deviceButton("overlay").setValue(0);
        deviceButton("preview").setValue(1);
    }
    if (Globals.CaptureStatus.fOverlayWindow == 1) {
        deviceButton("overlay").setValue(1);
        deviceButton("preview").setValue(0);
    }
}

// --- movie recording -------------------------------------------------------------------------

void VideoScreen::Record() {
    if (!connected()) return;
    if (refuseUnwritableCaptureFile()) return;
    Master &m = master();
    capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    CapFileSetCaptureFile(captureWindow(), Globals.CaptureFileName);
    parms.AVStreamMaster = 0;
    parms.fAbortLeftMouse = 1;
    parms.fAbortRightMouse = 1;
    parms.fCaptureAudio = m.MovieToolbar->button(QStringLiteral("audio")).down() ? 1 : 0;
    if (m.MovieDisableLimit->Value() == 1) {
        parms.fLimitEnabled = 0;
    } else {
        parms.fLimitEnabled = 1;
        parms.wTimeLimit = static_cast<capture::UINT32>(
            windowsapi::HmsToSeconds(m.MovieHoursControl->Value(), m.MovieMinutesControl->Value(),
                                     m.MovieSecondsControl->Value()));
    }
    parms.dwRequestMicroSecPerFrame =
        static_cast<capture::DWORD>(MicroSecondsPerFrame(Globals.MovieFrameRate));
    fillAudioFormatFromPanel();
    // The size query answers 0 while the window hook is in place, and a format sent with
    // size 0 is never taken: the record goes out with its own size.
    CapSetAudioFormat(captureWindow(), Globals.AudioFormat, sizeof(capture::WAVEFORMATEX));
    parms.fMCIControl = 0;
    parms.fStepCaptureAt2x = 0;
    CapCaptureSetSetup(captureWindow(), parms);

    basic::resumeNext([] {
        // Only the capture file itself goes, never a folder of that name.
        const QFileInfo old(Globals.CaptureFileName);
        if (old.isFile() || old.isSymLink()) QFile::remove(Globals.CaptureFileName);
    });
    basic::resumeNext([&m] {
        m.StatusString->setCaption(QStringLiteral("Recording"));
        m.OperationBar->button(QStringLiteral("record")).setImage(QStringLiteral("stop"));
    });
    // Sound asked for with no sound source: the movie goes on without it, and the status bar
    // says so for as long as the recording runs.
    basic::resumeNext([this, &m, &parms] {
        capture::CAPSTATUS status;
        CapGetStatus(captureWindow(), status);
        if (parms.fCaptureAudio == 1 && status.fAudioHardware == 0)
            m.MasterStatus->panel(QStringLiteral("filename"))
                .setText(QStringLiteral("Filename: ") + Globals.CaptureFileName +
                         QStringLiteral(" - ") + NoSoundSourceText);
    });
    basic::resumeNext([&m, &parms] {
        if (parms.fYield == 0) {
            m.StatusTime->setCaption(QString());
            m.DroppedString->setCaption(QStringLiteral("Exclusive Task"));
        }
    });
    basic::resumeNext([&m] {
        // The status pump waits until the capture runs: a tick among the pending events would
        // find no capture yet and write the file-name panel afresh, and the notice would be gone
        // for the whole recording.
        const PausedTimer pump(*m.MasterTimer);
        letPendingEventsRun();
        CapCaptureSequence(captureWindow());
        // The status pump sees the recording from its next tick on, so it leaves the
        // file-name panel (and a notice in it) as the start wrote it.
        CapGetStatus(captureWindow(), Globals.CaptureStatus);
    });
    basic::resumeNext([this] { reportFailedStart(); });
}

void VideoScreen::fillAudioFormatFromPanel() {
    Master &m = master();
    capture::WAVEFORMATEX &format = Globals.AudioFormat;
    format.wBitsPerSample = m.AudioBits->ListIndex() == 0 ? 8 : 16;
    format.nChannels = m.AudioChannels->ListIndex() == 0 ? 1 : 2;
    const int rateIndex = m.AudioRate->ListIndex();
    if (rateIndex >= 0 && rateIndex < AudioRateCount) {
        format.nSamplesPerSec = AudioRates[rateIndex];
        format.nAvgBytesPerSec = static_cast<capture::DWORD>(
            basic::toInt32(format.wBitsPerSample / 8.0 * format.nChannels * format.nSamplesPerSec));
    }
    format.nBlockAlign =
        static_cast<capture::WORD>(basic::toInt16(format.wBitsPerSample / 8.0 * format.nChannels));
}

// A capture file that cannot be written would leave the capture window recording into the
// file it had before: nothing starts, nothing is deleted, and the status line says why.
bool VideoScreen::refuseUnwritableCaptureFile() {
    const QFileInfo file(Globals.CaptureFileName);
    const QFileInfo folder(file.absolutePath());
    if (!Globals.CaptureFileName.isEmpty() && !file.isDir() && folder.isDir() &&
        folder.isWritable() && (!file.exists() || file.isWritable()))
        return false;
    master().StatusString->setCaption(QStringLiteral("Cannot write ") + Globals.CaptureFileName);
    return true;
}

// The capture window refuses a capture it cannot start (no file, no codec ...): the status
// line says so rather than "Recording" with nothing recorded.
void VideoScreen::reportFailedStart() {
    capture::CAPSTATUS status;
    CapGetStatus(captureWindow(), status);
    if (status.fCapturingNow == 1 || Globals.CaptureEnded) return;
    const QString why = capture::capLastError(captureWindow());
    if (why.isEmpty()) return;
    Master &m = master();
    m.StatusString->setCaption(QStringLiteral("Not recording: ") + why);
    m.DroppedString->setCaption(QString());
    m.OperationBar->button(QStringLiteral("record")).setImage(QStringLiteral("record"));
}

void VideoScreen::StopCapture() {
    if (!connected()) return;
    CapCaptureStop(captureWindow());
    master().StatusString->setCaption(QStringLiteral("Stopped"));
}

// --- stills and single frames ----------------------------------------------------------------

void VideoScreen::ImageOnClipboard() {
    clipboard::setFrame(miraPicture());
    if (connected()) CapEditCopy(captureWindow());
}

void VideoScreen::ImageOnFile(const QString &fileName) {
    miraPicture().convertToFormat(QImage::Format_RGB888).save(fileName, "BMP");
    if (connected()) CapFileSaveDib(captureWindow(), fileName);
}

void VideoScreen::SetFilename(const QString &fileName) {
    if (connected()) CapFileSetCaptureFile(captureWindow(), fileName);
}

QString VideoScreen::GetFilename() {
    if (!connected()) return QStringLiteral("Error");
    return CapFileGetCaptureFile(captureWindow());
}

bool VideoScreen::OpenMultipleImage() {
    if (!connected()) return true;
    CapFileSetCaptureFile(captureWindow(), Globals.CaptureFileName);
    CapCaptureSingleFrameOpen(captureWindow());
    // The window's procedure answers 0 to every message; its status tells whether it opened.
    capture::CAPSTATUS status;
    CapGetStatus(captureWindow(), status);
    return status.fCapturingNow == 1;
}

void VideoScreen::SetCaptureParameters() {
    if (connected()) CapCaptureSetSetup(captureWindow(), Globals.CaptureParms);
}

void VideoScreen::CaptureSingle() {
    if (!connected()) return;
    CapCaptureSingleFrame(captureWindow());
    master().StatusString->setCaption(QStringLiteral("Capturing Frame"));
}

// --- handlers --------------------------------------------------------------------------------

// Closing runs Disconnect twice (asking, then unloading); the second time only the settings and
// the state file are written again.
void VideoScreen::closeEvent(QCloseEvent *event) {
    QueryUnload();
    Unload();
    forgetDefaultInstance();
    event->accept();
}

void VideoScreen::QueryUnload() {
    Disconnect();
}

void VideoScreen::Unload() {
    Disconnect();
}

bool VideoScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mira && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        windowsapi::DragForm(this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace studio
