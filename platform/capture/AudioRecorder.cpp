#include "platform/capture/AudioRecorder.h"

namespace capture {

AudioRecorder::AudioRecorder(std::unique_ptr<AudioSource> source, AviWriter &writer)
    : source_(std::move(source))
    , writer_(writer)
    , worker_([this] { run(); }) {}

AudioRecorder::~AudioRecorder() {
    stop();
}

void AudioRecorder::stop() {
    if (!worker_.joinable()) return;
    stopping_ = true;
    source_->interrupt();
    worker_.join();
}

void AudioRecorder::run() {
    while (!stopping_) {
        const std::optional<QByteArray> samples = source_->next();
        if (!samples || !writer_.writeSound(*samples))
            return; // the sound ended or the file failed: the frames go on without it
    }
}

} // namespace capture
