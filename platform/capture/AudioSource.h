// Sound for recordings, through libavdevice: the default PulseAudio source, else the default
// ALSA device, else none. MORVANEL_CAPTURE_AUDIO forces one of "pulse", "alsa", "none" or
// "tone" (a 440 Hz test tone that needs no sound hardware, paced here to real time).
#pragma once

#include "platform/capture/CaptureRecords.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

struct AVFormatContext;

namespace capture {

class AudioSource {
public:
    ~AudioSource();
    AudioSource(const AudioSource &) = delete;
    AudioSource &operator=(const AudioSource &) = delete;

    // A source delivering the wave format (PCM, 8 or 16 bits, 1 or 2 channels), or nothing
    // when this machine has no sound source.
    static std::unique_ptr<AudioSource> open(const WAVEFORMATEX &format);
    // Whether a source can be opened, asked once per connection.
    static bool available();

    // The next block of samples in the wave format's layout; blocks; nothing at the end.
    std::optional<QByteArray> next();
    void interrupt() { interrupted_ = true; }

private:
    AudioSource(AVFormatContext *input, const WAVEFORMATEX &format, bool paced);
    static int interruptCallback(void *self);
    void waitForSampleTime();

    AVFormatContext *input_;
    WAVEFORMATEX format_;
    bool paced_;
    std::atomic<bool> interrupted_{false};
    std::chrono::steady_clock::time_point start_;
    long long samplesDelivered_ = 0;
};

} // namespace capture
