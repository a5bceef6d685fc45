// A capture window: the child window through which programs drive a capture driver, by the
// classic capture-window messages (CaptureRecords.h) sent to its handle from platform/win.
// It previews the driver's frames, records them into AVI files (streaming, or one frame at a
// time), saves and copies stills, shows the driver dialogs and reports progress through the
// status callback, always on the GUI thread. Mouse input reaches the window's procedure as
// hit test and set-cursor messages first, so a replaced procedure sees what it expects.
#pragma once

#include "platform/capture/AudioRecorder.h"
#include "platform/capture/CaptureDriver.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/capture/FrameGrabber.h"
#include "platform/clipboard/Clipboard.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QEventLoop;

namespace capture {

class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    explicit CaptureWindow(QWidget *parent = nullptr);
    ~CaptureWindow() override;

    win::HWND handle() const { return handle_; }
    // What the window's own procedure answers to a message (the procedure a hook keeps).
    win::LRESULT answer(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    bool isCapturing() const { return streaming_ || singleFrameWriter_ != nullptr; }
    // True once for every capture that ended since the last call (see capCaptureEnded).
    bool takeCaptureEnded();
    // Why the last message failed or, once a capture has ended, why it ended (see capLastError).
    QString lastError() const { return lastError_; }
    // The least time between two preview pictures, as the preview-rate message set it.
    int previewRateMs() const { return previewRateMs_; }
    void setEditCopyTarget(clipboard::Target target) { editCopyTarget_ = target; }
    // The current frame the right way up, null while no driver is connected.
    QImage currentPicture() const;

    // For the dialogs: the driver in use and its format.
    const CaptureDriver *driver() const { return connected_ ? &driver_ : nullptr; }
    VideoFormat videoFormat() const { return format_; }
    bool changeVideoFormat(const VideoFormat &format);
    QString compressor() const { return compressor_; }
    void setCompressor(const QString &codecName) { compressor_ = codecName; }
    bool scaled() const { return scale_; }
    void setScaled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool connectDriver(int index);
    bool disconnectDriver();
    RecordingProgress currentProgress() const;
    bool fillStatus(win::WPARAM size, win::LPARAM record) const;
    bool fillDriverCaps(win::WPARAM size, win::LPARAM record) const;
    bool setCaptureFile(const char *name);
    win::LRESULT getCaptureFile(win::WPARAM size, win::LPARAM buffer) const;
    bool setAudioFormat(win::WPARAM size, win::LPARAM record);
    win::LRESULT getAudioFormat(win::WPARAM size, win::LPARAM record) const;
    bool setSequenceSetup(win::WPARAM size, win::LPARAM record);
    bool getSequenceSetup(win::WPARAM size, win::LPARAM record) const;
    bool setPreview(bool on);
    bool setOverlay(bool on);
    bool showDialog(win::UINT message);
    bool saveDib(const char *name);
    bool editCopy();

    bool startSequence();
    bool refuseSequence(const QString &why);
    void endSequence();
    bool finishFile(AviWriter &writer, QString cause);
    bool stopCapture();
    bool openSingleFrame();
    bool captureSingleFrame();
    bool closeSingleFrame();
    void reportStatus(int statusId, const QString &text);
    void noteEnded();

    void onFrameArrived();
    void onSourceFailed(const QString &text);
    void passMouse(QMouseEvent *event, win::UINT buttonMessage);
    bool isAbortInput(QEvent *event) const;
    bool blocksDuringExclusiveCapture(QObject *watched, QEvent *event) const;

    win::HWND handle_ = 0;
    CaptureDriver driver_;
    int driverIndex_ = 0;
    bool connected_ = false;
    std::unique_ptr<FrameGrabber> grabber_;
    VideoFormat format_;
    Frame shown_;

    CAPTUREPARMS parms_;
    WAVEFORMATEX audioFormat_;
    QString captureFile_;
    QString compressor_;
    CAPSTATUSCALLBACK statusCallback_ = nullptr;

    bool preview_ = false;
    bool overlay_ = false;
    bool scale_ = false;
    int previewRateMs_ = 66;
    QElapsedTimer sincePaint_;

    bool audioAvailable_ = false;
    std::unique_ptr<AudioRecorder> audioRecorder_;
    AviWriter *streamingWriter_ = nullptr; // owned by the grabber while frames go into it
    std::int64_t lastSamples_ = 0;

    bool streaming_ = false;
    bool exclusive_ = false; // a capture without yield: the caller waits for its end
    QEventLoop *exclusiveLoop_ = nullptr;
    // Windows asked to close while an exclusive capture held the program: asked again once
    // it has ended, so the request is not lost.
    QList<QPointer<QWidget>> heldCloses_;
    void holdClose(QObject *watched, QEvent *event);
    void replayHeldCloses();
    QElapsedTimer sinceStatus_;
    RecordingProgress lastProgress_;

    std::unique_ptr<AviWriter> singleFrameWriter_;
    QElapsedTimer singleFrameClock_;

    int endedCaptures_ = 0;
    QString endCause_; // why the running capture is ending, when not by the user or the limit
    QString lastError_;
    clipboard::Target editCopyTarget_ = clipboard::Target::FrameSlot;
};

} // namespace capture
