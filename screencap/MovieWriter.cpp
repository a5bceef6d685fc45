/*
 * Passes frames from write() to a single worker thread through a short queue. The mutex guards the
 * queue and the stop flag, while the counter and failure values are atomics that can be read
 * without it. finish() joins the thread, after which start() may begin another run.
 */
#include "screencap/MovieWriter.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace screencap {

void MovieWriter::start(avi::PAVISTREAM stream) {
    // Ends an earlier run first: assigning over a joinable std::thread terminates the program.
    finish();
    stream_ = stream;
    stopping_ = false;
    written_ = 0;
    failed_ = false;
    failure_ = avi::AVIERR_OK;
    queue_.clear();
    lastQueuedSlot_ = -1;
    thread_ = std::thread([this] { run(); });
}

bool MovieWriter::write(std::int64_t slot, const QImage &frame) {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable() || failed_ || queue_.size() >= QueuedFrames ||
            slot <= lastQueuedSlot_)
            return false;
        queue_.emplace_back(slot, frame);
        lastQueuedSlot_ = slot;
    }
    wake_.notify_one();
    return true;
}

void MovieWriter::finish() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    stream_ = nullptr;
}

void MovieWriter::run() {
    for (;;) {
        std::pair<std::int64_t, QImage> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end the loop, so frames queued before finish() still get
            // their turn.
            if (queue_.empty()) return;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // After a refusal the remaining frames are only taken off the queue, never written.
        if (failed_) continue;
        const QImage &frame = next.second;
        const avi::HRESULT result = avi::AVIStreamWrite(
            stream_, static_cast<std::int32_t>(next.first), 1, frame.constBits(),
            static_cast<std::int32_t>(frame.sizeInBytes()), avi::AVIIF_KEYFRAME);
        if (result == avi::AVIERR_OK) {
            ++written_;
            continue;
        }
        // Stored before failed_, so a reader that sees failed_ set finds the matching reason.
        failure_ = result;
        failed_ = true;
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [this] {
                    if (refused) refused();
                },
                Qt::QueuedConnection);
    }
}

} // namespace screencap
