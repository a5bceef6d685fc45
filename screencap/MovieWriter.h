// Hands the frames of a movie recording to the movie's stream on a thread of its own, so the
// encoder's work on one frame overlaps the grab of the next and the frame timer keeps its
// pace. The stream is used only by that thread between start() and finish(). A frame that
// finds the queue full, or comes for a slot no later than the last one queued, is left out
// (its slot keeps what it has); a frame the stream refuses ends the writing, and the GUI
// thread hears of it through refused, failure() telling why.
#pragma once

#include "platform/avi/AviFileApi.h"

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace screencap {

class MovieWriter {
public:
    MovieWriter() = default;
    ~MovieWriter() { finish(); }
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // Called on the GUI thread (through its event loop) once the stream refused a frame.
    std::function<void()> refused;

    void start(avi::PAVISTREAM stream);
    // Queues the frame for its slot; false when it was left out.
    bool write(std::int64_t slot, const QImage &frame);
    // Writes what is queued and stops the thread; the stream is the caller's again.
    void finish();

    int framesWritten() const { return written_; }
    bool hasFailed() const { return failed_; }
    // What the stream answered the frame it refused (STG_E_MEDIUMFULL for a full disk).
    avi::HRESULT failure() const { return failure_; }

private:
    void run();

    static constexpr std::size_t QueuedFrames = 4;
    avi::PAVISTREAM stream_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::int64_t, QImage>> queue_;
    std::int64_t lastQueuedSlot_ = -1;
    bool stopping_ = false;
    std::atomic<int> written_ = 0;
    std::atomic<bool> failed_ = false;
    std::atomic<avi::HRESULT> failure_ = avi::AVIERR_OK;
};

} // namespace screencap
