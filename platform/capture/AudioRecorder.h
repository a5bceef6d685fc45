// Records sound beside the frames: a thread of its own reads the sound source and appends
// its samples to the file the frames go into, until stopped.
#pragma once

#include "platform/capture/AudioSource.h"
#include "platform/capture/AviWriter.h"

#include <memory>
#include <thread>

namespace capture {

class AudioRecorder {
public:
    // writer must outlive the recorder's run: stop() before finishing the file.
    AudioRecorder(std::unique_ptr<AudioSource> source, AviWriter &writer);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    void stop();

private:
    void run();

    std::unique_ptr<AudioSource> source_;
    AviWriter &writer_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace capture
