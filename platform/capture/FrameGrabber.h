// The worker thread behind a capture window: pulls frames from the source, keeps the latest
// for the preview and the stills, and while a recording runs writes each frame into its slot
// of the AVI file right there, so a frame crosses no thread on its way to the disk. The GUI
// thread hears of new frames and of the recording's end through queued signals only.
#pragma once

#include "platform/capture/AviWriter.h"
#include "platform/capture/FrameSource.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace capture {

struct RecordingProgress {
    std::uint32_t frames = 0; // slots filled in the file, the dropped ones included
    std::uint32_t dropped = 0;
    std::uint32_t elapsedMs = 0;
};

class FrameGrabber : public QObject {
    Q_OBJECT
public:
    explicit FrameGrabber(std::unique_ptr<FrameSource> source);
    ~FrameGrabber() override;

    // Opens the source with the format and starts pulling frames.
    bool start(const VideoFormat &format);
    void stop();
    VideoFormat format() const { return source_->format(); }
    QString errorText() const { return source_->errorText(); }
    Frame latestFrame() const;
    // The latest frame, waiting up to timeoutMs for the first one after a (re)start.
    Frame currentFrame(int timeoutMs) const;

    // The writer is open already; from the next frame on, frames fill its slots until the
    // limit (0 for none) is reached.
    void startRecording(std::unique_ptr<AviWriter> writer, std::uint32_t microSecondsPerFrame,
                        std::uint32_t frameLimit);
    // Ends the recording at once and hands its writer back, for the caller to finish.
    std::unique_ptr<AviWriter> takeRecording();
    RecordingProgress progress() const;

Q_SIGNALS:
    void frameArrived();
    // The frame limit is reached, a frame could not be written, or the source failed.
    void recordingStopped();
    void sourceFailed(const QString &text);

private:
    void run();
    void record(const Frame &frame);
    void notifyFrame();

    std::unique_ptr<FrameSource> source_;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> framePending_{false};

    mutable std::mutex frameMutex_;
    mutable std::condition_variable frameReady_;
    Frame latest_;

    mutable std::mutex recordMutex_;
    std::unique_ptr<AviWriter> writer_;
    bool recordingDone_ = false;
    bool clockStarted_ = false;
    std::chrono::steady_clock::time_point recordStart_;
    std::chrono::steady_clock::time_point firstFrame_;
    double slotSeconds_ = 0;
    std::uint32_t frameLimit_ = 0;
    RecordingProgress progress_;
};

} // namespace capture
