/*
 * Runs a capture window by messages: answer() turns each one into a call that connects a driver,
 * shows its frames, saves stills or records a movie. Frames come from the FrameGrabber, which
 * exists while a driver is connected; a movie goes through an AviWriter, owned by the grabber
 * during a streaming capture and by the window during a single-frame series. Both kinds of capture
 * end in finishFile and then noteEnded. A streaming capture also filters the whole application's
 * events, and one without yield keeps its caller in a nested event loop until endSequence quits
 * it.
 */
#include "platform/capture/CaptureWindow.h"

#include "platform/basic/EndRequest.h"
#include "platform/capture/DibFile.h"
#include "platform/capture/VideoCompressionDialog.h"
#include "platform/capture/VideoDisplayDialog.h"
#include "platform/capture/VideoFormatDialog.h"
#include "platform/capture/VideoSourceDialog.h"
#include "platform/ui/ScopedDialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <cstring>
#include <utility>

namespace capture {
namespace {

constexpr int VirtualKeyEscape = 0x1B;
constexpr int StatusEveryMs = 1000;
// A still asked for right after connecting waits this long for the driver's first frame.
constexpr int FirstFrameWaitMs = 3000;

// The one plain function registered for all capture windows; it finds the object again through the
// handle and leaves the message to the default procedure when there is none.
win::LRESULT captureWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) {
    auto *self = qobject_cast<CaptureWindow *>(win::widgetOf(window));
    if (!self) return win::DefWindowProc(window, message, wParam, lParam);
    return self->answer(message, wParam, lParam);
}

// Views the caller's memory as a record, or gives null when the address is 0 or the stated size is
// too small. A larger size passes: CAPTUREPARMS needs 96 bytes, so 95 is refused and 100 accepted,
// with the extra bytes left alone.
template <typename Record> Record *recordAt(win::WPARAM size, win::LPARAM address) {
    if (address == 0 || size < sizeof(Record)) return nullptr;
    return reinterpret_cast<Record *>(address);
}

QString ansiText(const char *text) {
    return text ? QString::fromLocal8Bit(text) : QString();
}

// Tests the folder and not the file, which may not exist yet; the writer also puts its temporary
// file in that folder.
bool folderIsWritable(const QString &path) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() && folder.isWritable();
}

VideoFormat defaultFormat(const CaptureDriver &driver) {
    VideoFormat format;
    if (driver.kind == CaptureDriver::Kind::Camera) {
        format.width = 640;
        format.height = 480;
    }
    return format;
}

// A driver keeps the format it was last set to for its next connection, as capture drivers do:
// the full-screen view and a change of device connect the driver anew, and the picture size,
// rate and test picture the user chose come back with it.
QHash<QString, VideoFormat> &formatsLastSet() {
    // Shared by all capture windows of the process and kept in memory, so the formats are gone
    // when the program ends.
    static QHash<QString, VideoFormat> formats;
    return formats;
}

QString driverKey(const CaptureDriver &driver) {
    // The device path tells two cameras of the same name apart, and the line breaks keep
    // neighbouring fields from running together.
    return QString::number(static_cast<int>(driver.kind)) + QLatin1Char('\n') + driver.name +
           QLatin1Char('\n') + driver.devicePath;
}

// The format last set when the driver still opens with it (a camera swapped meanwhile may
// not), else the driver's own default.
bool startInLastFormat(FrameGrabber &grabber, const CaptureDriver &driver) {
    const auto last = formatsLastSet().constFind(driverKey(driver));
    if (last != formatsLastSet().constEnd() && grabber.start(*last)) return true;
    return grabber.start(defaultFormat(driver));
}

QString framesKeptText(std::int64_t frames) {
    if (frames == 0) return QStringLiteral("no frame kept");
    if (frames == 1) return QStringLiteral("1 frame kept");
    return QStringLiteral("%1 frames kept").arg(frames);
}

} // namespace

CaptureWindow::CaptureWindow(QWidget *parent)
    : QWidget(parent) {
    handle_ = win::registerWindow(this, &captureWindowProc);
    // Without tracking Qt reports moves only while a button is down, and the procedure would miss
    // the others.
    setMouseTracking(true);
    // Qt then does not clear the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    captureFile_ = QDir::home().filePath("CAPTURE.AVI");
}

CaptureWindow::~CaptureWindow() {
    // Ends a running capture while the grabber and the writer still exist, so its file is finished
    // and not dropped.
    disconnectDriver();
}

// Dispatches one message. The bool results become 1 or 0 for the sender, and lParam carries a
// number, a text or the address of a record depending on the message.
win::LRESULT CaptureWindow::answer(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    const auto text = [lParam] { return reinterpret_cast<const char *>(lParam); };
    switch (message) {
    case WM_NCHITTEST:
        return win::HTCLIENT;
    case WM_CAP_SET_CALLBACK_STATUSA:
        // An address of 0 takes the callback away, and reportStatus then does nothing.
        statusCallback_ = reinterpret_cast<CAPSTATUSCALLBACK>(lParam);
        return 1;
    case WM_CAP_DRIVER_CONNECT:
        return connectDriver(static_cast<int>(wParam));
    case WM_CAP_DRIVER_DISCONNECT:
        return disconnectDriver();
    case WM_CAP_DRIVER_GET_CAPS:
        return fillDriverCaps(wParam, lParam);
    case WM_CAP_FILE_SET_CAPTURE_FILEA:
        return setCaptureFile(text());
    case WM_CAP_FILE_GET_CAPTURE_FILEA:
        return getCaptureFile(wParam, lParam);
    case WM_CAP_FILE_SAVEDIBA:
        return saveDib(text());
    case WM_CAP_EDIT_COPY:
        return editCopy();
    case WM_CAP_SET_AUDIOFORMAT:
        return setAudioFormat(wParam, lParam);
    case WM_CAP_GET_AUDIOFORMAT:
        return getAudioFormat(wParam, lParam);
    case WM_CAP_DLG_VIDEOFORMAT:
    case WM_CAP_DLG_VIDEOSOURCE:
    case WM_CAP_DLG_VIDEODISPLAY:
    case WM_CAP_DLG_VIDEOCOMPRESSION:
        return showDialog(message);
    case WM_CAP_SET_PREVIEW:
        return setPreview(wParam != 0);
    case WM_CAP_SET_OVERLAY:
        return setOverlay(wParam != 0);
    case WM_CAP_SET_PREVIEWRATE:
        // The least time in milliseconds between two painted frames. It is stored without a driver
        // too; the answer just tells whether one is connected.
        previewRateMs_ = static_cast<int>(wParam);
        return connected_;
    case WM_CAP_SET_SCALE:
        if (!connected_) return 0;
        setScaled(wParam != 0);
        return 1;
    case WM_CAP_GET_STATUS:
        return fillStatus(wParam, lParam);
    case WM_CAP_SEQUENCE:
        return startSequence();
    case WM_CAP_SET_SEQUENCE_SETUP:
        return setSequenceSetup(wParam, lParam);
    case WM_CAP_GET_SEQUENCE_SETUP:
        return getSequenceSetup(wParam, lParam);
    case WM_CAP_STOP:
        return stopCapture();
    case WM_CAP_SINGLE_FRAME_OPEN:
        return openSingleFrame();
    case WM_CAP_SINGLE_FRAME_CLOSE:
        return closeSingleFrame();
    case WM_CAP_SINGLE_FRAME:
        return captureSingleFrame();
    default:
        return win::DefWindowProc(handle_, message, wParam, lParam);
    }
}

// --- driver ------------------------------------------------------------------------------

bool CaptureWindow::connectDriver(int index) {
    // The old connection goes first, even when the new index turns out to be wrong: a connect that
    // fails leaves the window without a driver.
    disconnectDriver();
    const std::vector<CaptureDriver> drivers = captureDrivers();
    if (index < 0 || index >= static_cast<int>(drivers.size())) {
        lastError_ = QStringLiteral("There is no capture driver %1").arg(index);
        return false;
    }
    driver_ = drivers[static_cast<size_t>(index)];
    // Stays local until it has started, so that a driver that will not open never becomes the
    // window's grabber.
    auto grabber = std::make_unique<FrameGrabber>(makeFrameSource(driver_));
    if (!startInLastFormat(*grabber, driver_)) {
        lastError_ = grabber->errorText();
        return false;
    }
    grabber_ = std::move(grabber);
    connect(grabber_.get(), &FrameGrabber::frameArrived, this, &CaptureWindow::onFrameArrived);
    connect(grabber_.get(), &FrameGrabber::recordingStopped, this, &CaptureWindow::endSequence);
    connect(grabber_.get(), &FrameGrabber::sourceFailed, this, &CaptureWindow::onSourceFailed);
    // Read back from the grabber and not taken from the request, since these sizes are what the
    // movie file is opened with.
    format_ = grabber_->format();
    audioAvailable_ = AudioSource::available();
    driverIndex_ = index;
    connected_ = true;
    lastError_.clear();
    return true;
}

bool CaptureWindow::disconnectDriver() {
    if (!connected_) return false;
    // Both endings need the grabber or the writer and must come before the reset below;
    // endSequence reads its progress and takes the recording from it.
    if (streaming_) endSequence();
    if (singleFrameWriter_) closeSingleFrame();
    grabber_.reset();
    connected_ = false;
    preview_ = overlay_ = false;
    shown_ = {};
    update();
    return true;
}

bool CaptureWindow::changeVideoFormat(const VideoFormat &format) {
    if (!connected_) return false;
    // The file being written keeps the picture size it was opened with.
    if (isCapturing()) {
        lastError_ = QStringLiteral("The picture format cannot change while a capture is running");
        return false;
    }
    // Starts the new format straight away; when that fails the error text is saved before the
    // restart with format_, which is still the old format at this point.
    if (!grabber_->start(format)) {
        lastError_ = grabber_->errorText();
        grabber_->start(format_); // back to what worked
        return false;
    }
    format_ = grabber_->format();
    // Remembered only after it has worked, so the next connection does not begin with a format
    // this driver refused.
    formatsLastSet().insert(driverKey(driver_), format_);
    // The picture on show still has the old size; the window stays black until a frame in the new
    // format arrives.
    shown_ = {};
    return true;
}

void CaptureWindow::onSourceFailed(const QString &text) {
    lastError_ = text;
    if (!streaming_) return;
    // Handed to finishFile through endSequence, which would otherwise replace the error noted
    // above. It becomes the front part of the final text, as in "<cause>: 90 frames kept". A
    // single-frame series is left open here.
    endCause_ = text;
    endSequence();
}

bool CaptureWindow::fillDriverCaps(win::WPARAM size, win::LPARAM record) const {
    auto *caps = recordAt<CAPDRIVERCAPS>(size, record);
    if (!caps || !connected_) return false;
    *caps = CAPDRIVERCAPS{};
    caps->wDeviceIndex = static_cast<UINT32>(driverIndex_);
    caps->fHasOverlay = 0; // no hardware overlay: overlay shows the preview picture
    caps->fHasDlgVideoSource = 1;
    caps->fHasDlgVideoFormat = 1;
    caps->fHasDlgVideoDisplay = 1;
    caps->fCaptureInitialized = 1;
    return true;
}

bool CaptureWindow::fillStatus(win::WPARAM size, win::LPARAM record) const {
    auto *status = recordAt<CAPSTATUS>(size, record);
    if (!status || !connected_) return false;
    *status = CAPSTATUS{};
    status->uiImageWidth = static_cast<UINT32>(format_.width);
    status->uiImageHeight = static_cast<UINT32>(format_.height);
    status->fLiveWindow = preview_;
    status->fOverlayWindow = overlay_;
    status->fScale = scale_;
    status->fUsingDefaultPalette = 1;
    status->fAudioHardware = audioAvailable_;
    // During a streaming capture the count comes live from the writer, which the recorder's sound
    // may be growing meanwhile; afterwards it is the total that endSequence saved.
    status->dwCurrentWaveSamples = static_cast<DWORD>(
        streaming_ && streamingWriter_ ? streamingWriter_->samplesWritten() : lastSamples_);
    status->fCapFileExists = QFileInfo::exists(captureFile_);
    const RecordingProgress progress = currentProgress();
    status->dwCurrentVideoFrame = progress.frames;
    status->dwCurrentVideoFramesDropped = progress.dropped;
    status->dwCurrentTimeElapsedMS = progress.elapsedMs;
    status->fCapturingNow = isCapturing();
    status->wNumVideoAllocated = parms_.wNumVideoRequested;
    return true;
}

// Picks the source by state: the grabber while streaming, the writer and its clock during a
// single-frame series, else the figures of the last capture. A single-frame series has no dropped
// frames, hence the fixed 0.
RecordingProgress CaptureWindow::currentProgress() const {
    if (streaming_) return grabber_->progress();
    if (singleFrameWriter_)
        return {static_cast<std::uint32_t>(singleFrameWriter_->framesWritten()), 0,
                static_cast<std::uint32_t>(singleFrameClock_.elapsed())};
    return lastProgress_;
}

// --- files, records and formats -----------------------------------------------------------

bool CaptureWindow::setCaptureFile(const char *name) {
    const QString path = ansiText(name);
    // A refused name still replaces the old one: a program that goes on to capture without
    // looking at the answer must not record over the previous movie.
    captureFile_ = path;
    if (path.isEmpty() || !folderIsWritable(path)) {
        lastError_ = QStringLiteral("Cannot write a capture file %1").arg(path);
        return false;
    }
    return true;
}

win::LRESULT CaptureWindow::getCaptureFile(win::WPARAM size, win::LPARAM buffer) const {
    if (buffer == 0 || size == 0) return 0;
    const QByteArray name = captureFile_.toLocal8Bit();
    // Cuts the name to leave room for the NUL: "CAPTURE.AVI" in a buffer of 8 bytes comes back as
    // "CAPTURE". The answer is 1 even when the name was cut.
    const size_t length = std::min<size_t>(static_cast<size_t>(name.size()), size - 1);
    auto *target = reinterpret_cast<char *>(buffer);
    std::memcpy(target, name.constData(), length);
    target[length] = '\0';
    return 1;
}

bool CaptureWindow::setAudioFormat(win::WPARAM size, win::LPARAM record) {
    if (record == 0 || size < PcmWaveFormatSize) return false;
    WAVEFORMATEX wanted{};
    // Copies no more than the caller has and no more than the record holds; a 16-byte PCM record
    // leaves cbSize at its default.
    std::memcpy(&wanted, reinterpret_cast<const void *>(record),
                std::min<size_t>(size, sizeof wanted));
    // Accepts PCM with one or two channels of 8 or 16 bits at a rate above 0. Anything else is
    // refused and the format in use stays.
    const bool pcm = wanted.wFormatTag == 1 && (wanted.nChannels == 1 || wanted.nChannels == 2) &&
                     (wanted.wBitsPerSample == 8 || wanted.wBitsPerSample == 16) &&
                     wanted.nSamplesPerSec > 0;
    if (!pcm) return false;
    // The dependent fields are worked out anew, whatever the caller put there, so they agree with
    // the rest: stereo, 16 bits, 44100 Hz gives a block of 2 * 16 / 8 = 4 bytes and 176400 bytes
    // per second.
    wanted.nBlockAlign = static_cast<WORD>(wanted.nChannels * wanted.wBitsPerSample / 8);
    wanted.nAvgBytesPerSec = wanted.nBlockAlign * wanted.nSamplesPerSec;
    wanted.cbSize = 0;
    audioFormat_ = wanted;
    return true;
}

win::LRESULT CaptureWindow::getAudioFormat(win::WPARAM size, win::LPARAM record) const {
    // A call without a buffer asks for the size to allocate, 18 bytes.
    if (size == 0 || record == 0) return sizeof(WAVEFORMATEX);
    // Never more than the caller's buffer, whatever size it claims beyond the record.
    const size_t copied = std::min<size_t>(size, sizeof(WAVEFORMATEX));
    std::memcpy(reinterpret_cast<void *>(record), &audioFormat_, copied);
    return static_cast<win::LRESULT>(copied);
}

bool CaptureWindow::setSequenceSetup(win::WPARAM size, win::LPARAM record) {
    const auto *parms = recordAt<CAPTUREPARMS>(size, record);
    if (!parms || !connected_) return false;
    // Taken over even during a capture. The frame time, time limit and yield flag are read when a
    // capture starts and so count from the next one; the abort key and buttons are looked up at
    // each event and count at once.
    parms_ = *parms;
    return true;
}

bool CaptureWindow::getSequenceSetup(win::WPARAM size, win::LPARAM record) const {
    auto *parms = recordAt<CAPTUREPARMS>(size, record);
    if (!parms || !connected_) return false;
    *parms = parms_;
    return true;
}

// --- preview -------------------------------------------------------------------------------

bool CaptureWindow::setPreview(bool on) {
    if (!connected_) return false;
    preview_ = on;
    // Preview and overlay exclude each other, and both show the same picture. Switching one off
    // does not switch the other on.
    if (on) overlay_ = false;
    update();
    return true;
}

bool CaptureWindow::setOverlay(bool on) {
    if (!connected_) return false;
    overlay_ = on;
    if (on) preview_ = false;
    update();
    return true;
}

void CaptureWindow::setScaled(bool on) {
    scale_ = on;
    update();
}

void CaptureWindow::onFrameArrived() {
    // The running count goes to the callback at most once per StatusEveryMs, however fast the
    // frames come, and whether or not a preview is on.
    if (streaming_ && statusCallback_ && sinceStatus_.elapsed() >= StatusEveryMs) {
        sinceStatus_.restart();
        const RecordingProgress progress = grabber_->progress();
        reportStatus(IDS_CAP_STAT_VIDEOCURRENT, QStringLiteral("%1 frames (%2 dropped) %3 sec.")
                                                    .arg(progress.frames)
                                                    .arg(progress.dropped)
                                                    .arg(progress.elapsedMs / 1000.0, 0, 'f', 3));
    }
    if (!(preview_ || overlay_) || !grabber_) return;
    // Frames that come too soon after the last one shown are skipped. The timer is invalid before
    // its first use, so the first frame gets through at once.
    if (sincePaint_.isValid() && sincePaint_.elapsed() < previewRateMs_) return;
    sincePaint_.restart();
    shown_ = grabber_->latestFrame();
    update();
}

// Draws the last frame taken for preview, or black when there is none or neither preview nor
// overlay is on.
void CaptureWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!shown_.isValid() || !(preview_ || overlay_)) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The bits are bottom-up: draw them as they lie, mirrored upright by the painter.
    const QImage rows(shown_.bits.get(), shown_.width, shown_.height, shown_.stride(),
                      QImage::Format_BGR888);
    const QRect target = scale_ ? rect() : QRect(0, 0, shown_.width, shown_.height);
    painter.fillRect(rect(), Qt::black);
    // Moves the origin to the lower edge and turns the y axis round: with a target 240 high, image
    // row 0 lands at the bottom and the last row at the top.
    painter.translate(0, target.height());
    painter.scale(1, -1);
    painter.drawImage(QRect(0, 0, target.width(), target.height()), rows);
}

// --- stills --------------------------------------------------------------------------------

bool CaptureWindow::saveDib(const char *name) {
    if (!connected_) return false;
    const QString path = ansiText(name);
    // Waits up to FirstFrameWaitMs for a frame, so a still can be asked for right after
    // connecting.
    if (!saveDibFile(grabber_->currentFrame(FirstFrameWaitMs), path)) {
        lastError_ = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    return true;
}

QImage CaptureWindow::currentPicture() const {
    if (!connected_) return {};
    return frameImage(grabber_->currentFrame(FirstFrameWaitMs));
}

bool CaptureWindow::editCopy() {
    if (!connected_) return false;
    const QImage picture = frameImage(grabber_->currentFrame(FirstFrameWaitMs));
    // With no frame to copy, the target keeps what it held.
    if (picture.isNull()) return false;
    clipboard::setFrame(picture, editCopyTarget_);
    return true;
}

// Runs the dialog modally. The answer says that a dialog was shown, not whether the user accepted
// it.
bool CaptureWindow::showDialog(win::UINT message) {
    if (!connected_) return false;
    switch (message) {
    case WM_CAP_DLG_VIDEOFORMAT:
        ui::ScopedDialog<VideoFormatDialog>(*this).exec();
        break;
    case WM_CAP_DLG_VIDEOSOURCE:
        ui::ScopedDialog<VideoSourceDialog>(*this).exec();
        break;
    case WM_CAP_DLG_VIDEODISPLAY:
        ui::ScopedDialog<VideoDisplayDialog>(*this).exec();
        break;
    // Only the compression message gets here, as answer() sends this method just the four dialog
    // messages.
    default:
        ui::ScopedDialog<VideoCompressionDialog>(*this).exec();
        break;
    }
    return true;
}

// --- streaming capture ---------------------------------------------------------------------

bool CaptureWindow::refuseSequence(const QString &why) {
    lastError_ = why;
    return false;
}

// Starts a streaming capture in fixed steps: refuse what cannot work, bring the test card to the
// rate, open sound and file, hand the writer to the grabber, then report the start. With fYield at
// 0 the call returns once the capture has ended, otherwise at once. True means that the capture
// began, not that a movie was kept; lastError tells how it ended.
bool CaptureWindow::startSequence() {
    if (!connected_) return refuseSequence(QStringLiteral("No capture driver is connected"));
    if (isCapturing()) return refuseSequence(QStringLiteral("A capture is running already"));
    if (parms_.dwRequestMicroSecPerFrame == 0)
        return refuseSequence(QStringLiteral("The frame rate is 0"));
    if (parms_.fLimitEnabled && parms_.wTimeLimit == 0)
        return refuseSequence(QStringLiteral("The time limit is 0 seconds"));
    // A capture that would hold the program is not begun once the program is to end.
    if (parms_.fYield == 0 && basic::endRequested())
        return refuseSequence(QStringLiteral("The program is ending"));
    if (driver_.kind == CaptureDriver::Kind::TestCard) {
        // The test card makes its frames at the rate asked for, so none are dropped or doubled.
        VideoFormat atRate = format_;
        // Microseconds per frame turned into frames per second: 40000 gives 25. format_ stays as
        // it is, so the user's own rate can come back after the capture.
        atRate.framesPerSecond = 1e6 / parms_.dwRequestMicroSecPerFrame;
        if (!grabber_->start(atRate)) {
            const QString why = grabber_->errorText();
            grabber_->start(format_);
            return refuseSequence(why);
        }
    }
    // Null when no sound is wanted or there is no sound device, and also when opening it fails;
    // the movie is then written without a sound stream instead of being refused.
    std::unique_ptr<AudioSource> sound =
        parms_.fCaptureAudio && audioAvailable_ ? AudioSource::open(audioFormat_) : nullptr;
    auto writer = std::make_unique<AviWriter>();
    if (!writer->open(captureFile_, format_.width, format_.height, parms_.dwRequestMicroSecPerFrame,
                      compressor_, sound ? &audioFormat_ : nullptr)) {
        // Undoes the change of rate made above, since no capture follows.
        if (driver_.kind == CaptureDriver::Kind::TestCard) grabber_->start(format_);
        return refuseSequence(writer->errorText());
    }
    // The time limit as a number of frames: 10 seconds at 66667 microseconds is 149.999, rounded
    // to 150. Here 0 stands for no limit.
    const std::uint32_t frameLimit =
        parms_.fLimitEnabled ? static_cast<std::uint32_t>(std::llround(
                                   parms_.wTimeLimit * 1e6 / parms_.dwRequestMicroSecPerFrame))
                             : 0;
    reportStatus(0, {});
    // A plain pointer for fillStatus to read the sample count from; the writer itself moves to the
    // grabber below. endSequence clears it before the writer is destroyed.
    streamingWriter_ = writer.get();
    lastSamples_ = 0;
    // The recorder holds a reference to the writer object, which stays in place when its
    // unique_ptr is moved to the grabber on the next line.
    if (sound) audioRecorder_ = std::make_unique<AudioRecorder>(std::move(sound), *writer);
    // An enabled limit that rounds to 0 frames is raised to 1, because 0 would record without end:
    // 1 second at 3000000 microseconds per frame is 0.33 of a frame.
    grabber_->startRecording(std::move(writer), parms_.dwRequestMicroSecPerFrame,
                             std::max<std::uint32_t>(frameLimit, parms_.fLimitEnabled ? 1 : 0));
    streaming_ = true;
    exclusive_ = parms_.fYield == 0;
    lastError_.clear();
    sinceStatus_.start();
    // On the application and not on this window, so that the abort key or click counts wherever in
    // the program it lands.
    qApp->installEventFilter(this);
    reportStatus(IDS_CAP_BEGIN, QStringLiteral("Capture Start"));
    // streaming_ is tested again because the callback just called may have stopped the capture
    // already; the loop would then have nobody to quit it.
    if (exclusive_ && streaming_) {
        // The caller waits here until the capture ends; the window may go meanwhile.
        const QPointer<CaptureWindow> self(this);
        QEventLoop loop;
        exclusiveLoop_ = &loop;
        // A termination request ends the capture as a stop does, and the movie is kept.
        basic::whenEndRequested(&loop, [self] {
            if (self) self->endSequence();
        });
        loop.exec();
        // After the window is destroyed inside the loop no member may be touched; Qt drops the
        // event filter of a destroyed object by itself.
        if (self) {
            exclusiveLoop_ = nullptr;
            qApp->removeEventFilter(this);
            replayHeldCloses();
        }
    }
    return true;
}

void CaptureWindow::endSequence() {
    // A capture can be ended by the stop message, the abort input, the grabber or a failing
    // source, and more than one may come. The first clears streaming_ and later calls return here,
    // also those made from the callback below.
    if (!streaming_) return;
    streaming_ = false;
    // An exclusive capture holds the program until its call has returned, not just until
    // the frames stop: finishing the file may take long enough for a timer to fall due.
    if (!exclusiveLoop_) qApp->removeEventFilter(this);
    // Read while the grabber still has the recording, and before finishFile, which puts the file's
    // own frame count into it.
    lastProgress_ = grabber_->progress();
    std::unique_ptr<AviWriter> writer = grabber_->takeRecording();
    audioRecorder_.reset(); // before the file is finished: the sound goes into it too
    streamingWriter_ = nullptr;
    if (writer) {
        lastSamples_ = writer->samplesWritten();
        // Takes the cause out of the member, so the next capture does not inherit it.
        finishFile(*writer, std::exchange(endCause_, QString()));
    }
    // Brings the test card back from the capture's rate to the user's. A failure is noted only
    // when finishFile left no error, so it does not hide why the capture ended.
    if (driver_.kind == CaptureDriver::Kind::TestCard && !grabber_->start(format_) &&
        lastError_.isEmpty())
        lastError_ = grabber_->errorText();
    // quit() only marks the loop to return, so the end is still noted and reported below before
    // startSequence goes on.
    if (exclusiveLoop_) exclusiveLoop_->quit();
    noteEnded();
}

// Finishes the file of a capture that has ended and notes why it ended: nothing when the user
// or the limit ended it, else the cause and what the file keeps ("disk full: 90 frames kept").
bool CaptureWindow::finishFile(AviWriter &writer, QString cause) {
    // The file is finished first, because the frame count below is that of the file as kept. A
    // file that was not kept counts as 0 frames, which reads "disk full: no frame kept".
    const bool kept = writer.finish();
    const std::int64_t frames = kept ? writer.framesInFile() : 0;
    lastProgress_.frames = static_cast<std::uint32_t>(frames);
    // A cause given by the caller goes before the writer's own reason.
    if (cause.isEmpty()) cause = writer.stopReason();
    if (!cause.isEmpty())
        lastError_ = cause + QStringLiteral(": ") + framesKeptText(frames);
    else
        lastError_ = kept ? QString() : writer.errorText();
    return kept;
}

bool CaptureWindow::stopCapture() {
    // Ends a streaming capture only; a single-frame series has its own closing message and gets
    // false here.
    if (streaming_) {
        endSequence();
        return true;
    }
    return false;
}

void CaptureWindow::noteEnded() {
    // Kept until a program asks (capCaptureEnded), so a status cleared later cannot hide it.
    ++endedCaptures_;
    reportStatus(IDS_CAP_END, QStringLiteral("Capture End"));
}

bool CaptureWindow::takeCaptureEnded() {
    // Counts captures and is no mere flag: after two have ended, two calls answer true and the
    // third false.
    if (endedCaptures_ == 0) return false;
    --endedCaptures_;
    return true;
}

void CaptureWindow::reportStatus(int statusId, const QString &text) {
    if (!statusCallback_) return;
    // A local that outlives the call, as the callback gets a bare pointer into it. The callback
    // runs inside this call and may send the window further messages, so callers set their state
    // before reporting.
    const QByteArray ansi = text.toLocal8Bit();
    statusCallback_(handle_, statusId, ansi.constData());
}

bool CaptureWindow::isAbortInput(QEvent *event) const {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        return (button == Qt::LeftButton && parms_.fAbortLeftMouse) ||
               (button == Qt::RightButton && parms_.fAbortRightMouse);
    }
    // An abort key of 0 turns ending by key off.
    if (event->type() == QEvent::KeyPress && parms_.vKeyAbort != 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Escape needs a case of its own, because Qt numbers it differently; letters and digits
        // have the same number on both sides, 0x41 for A.
        return parms_.vKeyAbort == VirtualKeyEscape ? key == Qt::Key_Escape
                                                    : key == static_cast<int>(parms_.vKeyAbort);
    }
    return false;
}

bool CaptureWindow::blocksDuringExclusiveCapture(QObject *watched, QEvent *event) const {
    // A capture without yield holds the program: no input and no timers of its own run
    // until it ends, while painting and the capture's own notices go on.
    if (event->type() == QEvent::Timer) return watched != this && watched != grabber_.get();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    // A close is put off and not lost: holdClose notes the window and replayHeldCloses asks it
    // again later.
    case QEvent::Close:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

// Sees the events of the whole application while installed. The abort input is tested before the
// blocking, which would otherwise swallow the very key or click that ends an exclusive capture.
// endSequence is queued so that it does not finish the file and remove this filter in the middle
// of delivering an event.
bool CaptureWindow::eventFilter(QObject *watched, QEvent *event) {
    // Without streaming, a loop still set means that an exclusive capture is finishing its file;
    // input stays blocked until startSequence leaves the loop.
    if (!streaming_) {
        if (!exclusiveLoop_ || !blocksDuringExclusiveCapture(watched, event)) return false;
        holdClose(watched, event);
        return true;
    }
    if (isAbortInput(event)) {
        // The click or key that ends the capture does nothing else.
        QMetaObject::invokeMethod(this, &CaptureWindow::endSequence, Qt::QueuedConnection);
        return true;
    }
    if (!exclusive_ || !blocksDuringExclusiveCapture(watched, event)) return false;
    holdClose(watched, event);
    return true;
}

void CaptureWindow::holdClose(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Close || !watched->isWidgetType()) return;
    auto *window = static_cast<QWidget *>(watched);
    // A window asked to close several times is noted once, so it gets a single close afterwards.
    if (window->isWindow() && !heldCloses_.contains(window)) heldCloses_.append(window);
}

void CaptureWindow::replayHeldCloses() {
    // Empties the member first, so nothing is replayed twice. The closes are queued and run from
    // the event loop, after startSequence has moved on, and a window deleted by then is passed
    // over.
    const QList<QPointer<QWidget>> held = std::exchange(heldCloses_, {});
    for (const QPointer<QWidget> &window : held)
        if (window)
            QMetaObject::invokeMethod(
                window,
                [window] {
                    if (window) window->close();
                },
                Qt::QueuedConnection);
}

// --- single frames -------------------------------------------------------------------------

bool CaptureWindow::openSingleFrame() {
    if (!connected_ || isCapturing()) return false;
    if (parms_.dwRequestMicroSecPerFrame == 0) {
        lastError_ = QStringLiteral("The frame rate is 0");
        return false;
    }
    auto writer = std::make_unique<AviWriter>();
    // Opened without a wave format, so a single-frame movie has no sound stream.
    if (!writer->open(captureFile_, format_.width, format_.height, parms_.dwRequestMicroSecPerFrame,
                      compressor_)) {
        lastError_ = writer->errorText();
        return false;
    }
    // Set only once the file is open; a failed open leaves no series behind.
    singleFrameWriter_ = std::move(writer);
    singleFrameClock_.start();
    lastError_.clear();
    reportStatus(0, {});
    reportStatus(IDS_CAP_BEGIN, QStringLiteral("Capture Start"));
    return true;
}

bool CaptureWindow::captureSingleFrame() {
    if (!singleFrameWriter_) return false;
    // The number of frames written so far serves as the slot, so the pictures lie one after
    // another (0, 1, 2) however much time passes between them.
    if (!singleFrameWriter_->writeFrame(grabber_->currentFrame(FirstFrameWaitMs),
                                        singleFrameWriter_->framesWritten())) {
        // A file that cannot go on (the disk is full) ends the series with what it has.
        if (!singleFrameWriter_->stopReason().isEmpty())
            closeSingleFrame();
        else
            lastError_ = singleFrameWriter_->errorText();
        return false;
    }
    return true;
}

bool CaptureWindow::closeSingleFrame() {
    if (!singleFrameWriter_) return false;
    // Taken out of the member first, so the series counts as closed by the time the callback hears
    // of its end.
    std::unique_ptr<AviWriter> writer = std::move(singleFrameWriter_);
    // Has to come before finishFile, which replaces the frame count with that of the file and
    // leaves the elapsed time.
    lastProgress_ = {static_cast<std::uint32_t>(writer->framesWritten()), 0,
                     static_cast<std::uint32_t>(singleFrameClock_.elapsed())};
    const bool finished = finishFile(*writer, {});
    noteEnded();
    return finished;
}

// --- mouse ---------------------------------------------------------------------------------

void CaptureWindow::passMouse(QMouseEvent *event, win::UINT buttonMessage) {
    // As the platform does it: ask the procedure where the mouse is, tell it the cursor is
    // being set there for this mouse message, then hand over the message itself when it fell
    // into the client area.
    const QPoint global = event->globalPosition().toPoint();
    // The hit test gets screen coordinates, while the mouse message below carries positions inside
    // the window.
    const win::LRESULT hit =
        win::SendMessage(handle_, WM_NCHITTEST, 0, win::makeLParam(global.x(), global.y()));
    win::SendMessage(handle_, win::WM_SETCURSOR, static_cast<win::WPARAM>(handle_),
                     win::makeLParam(static_cast<int>(hit), static_cast<int>(buttonMessage)));
    if (hit == win::HTCLIENT) {
        const QPoint local = event->position().toPoint();
        win::SendMessage(handle_, buttonMessage, 0, win::makeLParam(local.x(), local.y()));
    }
}

// Passes on the left and right buttons; others are ignored.
void CaptureWindow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        passMouse(event, win::WM_LBUTTONDOWN);
    else if (event->button() == Qt::RightButton)
        passMouse(event, win::WM_RBUTTONDOWN);
}

void CaptureWindow::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt reports the second press of a quick pair as a double click. It goes on as another
    // button-down, so the release that follows has its press.
    mousePressEvent(event);
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        passMouse(event, win::WM_LBUTTONUP);
    else if (event->button() == Qt::RightButton)
        passMouse(event, win::WM_RBUTTONUP);
}

void CaptureWindow::mouseMoveEvent(QMouseEvent *event) {
    // Moves take the same path as the buttons: hit test, cursor, then the message itself.
    passMouse(event, WM_MOUSEMOVE);
}

} // namespace capture
