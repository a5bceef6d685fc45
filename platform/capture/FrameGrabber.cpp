#include "platform/capture/FrameGrabber.h"

#include <QMetaObject>
#include <cmath>

namespace capture {

FrameGrabber::FrameGrabber(std::unique_ptr<FrameSource> source)
    : source_(std::move(source)) {}

FrameGrabber::~FrameGrabber() {
    stop();
}

bool FrameGrabber::start(const VideoFormat &format) {
    stop();
    {
        std::lock_guard lock(frameMutex_);
        latest_ = {};
    }
    if (!source_->open(format)) return false;
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
    return true;
}

void FrameGrabber::stop() {
    if (!worker_.joinable()) return;
    stopping_ = true;
    source_->interrupt();
    worker_.join();
}

Frame FrameGrabber::latestFrame() const {
    std::lock_guard lock(frameMutex_);
    return latest_;
}

Frame FrameGrabber::currentFrame(int timeoutMs) const {
    std::unique_lock lock(frameMutex_);
    frameReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return latest_.isValid(); });
    return latest_;
}

void FrameGrabber::run() {
    while (!stopping_) {
        std::optional<Frame> frame = source_->next();
        if (!frame) {
            if (stopping_) break;
            const QString text = source_->errorText();
            QMetaObject::invokeMethod(
                this, [this, text] { Q_EMIT sourceFailed(text); }, Qt::QueuedConnection);
            break;
        }
        {
            std::lock_guard lock(frameMutex_);
            latest_ = *frame;
        }
        frameReady_.notify_all();
        record(*frame);
        notifyFrame();
    }
}

void FrameGrabber::notifyFrame() {
    // One pending notice at a time: a busy GUI thread sees the newest frame, not a backlog.
    if (framePending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            framePending_ = false;
            Q_EMIT frameArrived();
        },
        Qt::QueuedConnection);
}

void FrameGrabber::startRecording(std::unique_ptr<AviWriter> writer,
                                  std::uint32_t microSecondsPerFrame, std::uint32_t frameLimit) {
    std::lock_guard lock(recordMutex_);
    writer_ = std::move(writer);
    recordingDone_ = false;
    clockStarted_ = false;
    recordStart_ = std::chrono::steady_clock::now();
    slotSeconds_ = microSecondsPerFrame / 1e6;
    frameLimit_ = frameLimit;
    progress_ = {};
}

std::unique_ptr<AviWriter> FrameGrabber::takeRecording() {
    std::lock_guard lock(recordMutex_);
    recordingDone_ = true;
    return std::move(writer_);
}

RecordingProgress FrameGrabber::progress() const {
    std::lock_guard lock(recordMutex_);
    RecordingProgress now = progress_;
    if (writer_ && !recordingDone_)
        now.elapsedMs =
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - recordStart_)
                                           .count());
    return now;
}

void FrameGrabber::record(const Frame &frame) {
    std::lock_guard lock(recordMutex_);
    if (!writer_ || recordingDone_) return;
    if (!clockStarted_) {
        firstFrame_ = frame.captured;
        clockStarted_ = true;
    }
    // A frame belongs to the slot nearest the moment it was taken, not the moment this thread
    // got to it: a reader held up on a loaded machine would otherwise push a frame into the
    // next slot and throw away the frame that belongs there. A slot already filled keeps its
    // frame, and slots that no frame reached count as dropped.
    const double seconds = std::chrono::duration<double>(frame.captured - firstFrame_).count();
    auto slot = static_cast<std::int64_t>(std::llround(seconds / slotSeconds_));
    // A frame late past the limit still fills the last slot, so a limited file is never short.
    if (frameLimit_ > 0 && slot >= frameLimit_) slot = frameLimit_ - 1;
    const std::int64_t filled = progress_.frames;
    if (slot < filled) return;
    if (!writer_->writeFrame(frame, slot)) {
        recordingDone_ = true;
    } else {
        progress_.dropped += static_cast<std::uint32_t>(slot - filled);
        progress_.frames = static_cast<std::uint32_t>(slot + 1);
        if (frameLimit_ > 0 && progress_.frames >= frameLimit_) recordingDone_ = true;
    }
    progress_.elapsedMs = static_cast<std::uint32_t>(seconds * 1000);
    if (recordingDone_)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT recordingStopped(); }, Qt::QueuedConnection);
}

} // namespace capture
