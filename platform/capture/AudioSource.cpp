/*
 * Opens the first sound backend that delivers the wanted rate and channels as 16-bit samples, then
 * hands out its packets as blocks in the caller's wave format. open() walks the backend list and
 * wraps the input that fits; next() blocks for one packet at a time. interrupted_ is shared with
 * the thread that calls interrupt(): it ends the waits here and, through FFmpeg's callback, a
 * blocked read.
 */
#include "platform/capture/AudioSource.h"

#include "platform/capture/AvDevices.h"

#include <QStringList>
#include <alsa/asoundlib.h>
#include <thread>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace capture {
namespace {

struct Backend {
    const char *device;
    QByteArray url;
};

// The tone is made in 16 bits even for an 8-bit wave format, since openBackend() accepts nothing
// else and next() does the reduction.
QByteArray toneGraph(const WAVEFORMATEX &format) {
    return QStringLiteral("sine=frequency=440:sample_rate=%1,aformat=sample_fmts=s16:"
                          "channel_layouts=%2")
        .arg(format.nSamplesPerSec)
        .arg(format.nChannels == 2 ? "stereo" : "mono")
        .toUtf8();
}

// An empty list means no sound at all. A value of the variable that is not known here falls
// through to the ordinary order, PulseAudio before ALSA.
std::vector<Backend> backendsToTry(const WAVEFORMATEX &format) {
    const QString forced = qEnvironmentVariable("MORVANEL_CAPTURE_AUDIO").trimmed().toLower();
    if (forced == "none") return {};
    if (forced == "tone") return {{"lavfi", toneGraph(format)}};
    if (forced == "pulse") return {{"pulse", "default"}};
    if (forced == "alsa") return {{"alsa", "default"}};
    return {{"pulse", "default"}, {"alsa", "default"}};
}

void dropAlsaMessage(const char *, int, const char *, int, const char *, ...) {}

// ALSA writes lines of its own to stderr for a device it cannot open: eight of them at every
// connection on a machine without a sound card. That there is no sound shows where sound is
// used (the capture status's audio hardware flag), so those lines go nowhere.
void silenceAlsaMessages() {
    static const bool silenced = [] {
        snd_lib_error_set_handler(&dropAlsaMessage);
        return true;
    }();
    (void)silenced;
}

AVFormatContext *openBackend(const Backend &backend, const WAVEFORMATEX &format) {
    registerAvDevices();
    if (std::string_view(backend.device) == "alsa") silenceAlsaMessages();
    const AVInputFormat *device = av_find_input_format(backend.device);
    if (!device) return nullptr;
    AVDictionary *options = nullptr;
    // The tone's graph already names its rate and layout, so the device options are for real
    // devices.
    if (std::string_view(backend.device) != "lavfi") {
        av_dict_set_int(&options, "sample_rate", format.nSamplesPerSec, 0);
        av_dict_set_int(&options, "channels", format.nChannels, 0);
    }
    AVFormatContext *input = nullptr;
    const int result = avformat_open_input(&input, backend.url.constData(), device, &options);
    av_dict_free(&options);
    if (result < 0) return nullptr;
    const AVCodecParameters *p = input->nb_streams > 0 ? input->streams[0]->codecpar : nullptr;
    // A device may open with other settings than those asked for, and nothing here resamples. An
    // input that does not match is closed, which also sets it to null, so the caller goes on to
    // the next backend.
    const bool usable = p && p->codec_id == AV_CODEC_ID_PCM_S16LE &&
                        p->sample_rate == static_cast<int>(format.nSamplesPerSec) &&
                        p->ch_layout.nb_channels == format.nChannels;
    if (!usable) avformat_close_input(&input);
    return input;
}

// 16-bit samples to the 8-bit unsigned ones of an 8-bit wave format.
QByteArray toEightBits(const std::uint8_t *data, int size) {
    QByteArray samples(size / 2, '\0');
    // The high byte is kept, and flipping its top bit moves signed to unsigned: -32768 becomes 0,
    // silence 128 and 32767 becomes 255.
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<char>((data[2 * i + 1] ^ 0x80) & 0xFF);
    return samples;
}

} // namespace

AudioSource::AudioSource(AVFormatContext *input, const WAVEFORMATEX &format, bool paced)
    : input_(input)
    , format_(format)
    , paced_(paced)
    , start_(std::chrono::steady_clock::now()) {
    // FFmpeg keeps this address and asks the callback during blocking calls, so the object must
    // not move while the input is open.
    input_->interrupt_callback = {&AudioSource::interruptCallback, this};
}

AudioSource::~AudioSource() {
    avformat_close_input(&input_);
}

int AudioSource::interruptCallback(void *self) {
    return static_cast<AudioSource *>(self)->interrupted_.load() ? 1 : 0;
}

std::unique_ptr<AudioSource> AudioSource::open(const WAVEFORMATEX &format) {
    for (const Backend &backend : backendsToTry(format)) {
        if (AVFormatContext *input = openBackend(backend, format))
            return std::unique_ptr<AudioSource>(
                new AudioSource(input, format, std::string_view(backend.device) == "lavfi"));
    }
    return nullptr;
}

bool AudioSource::available() {
    WAVEFORMATEX probe;
    probe.nSamplesPerSec = 44100;
    probe.nChannels = 1;
    return open(probe) != nullptr;
}

void AudioSource::waitForSampleTime() {
    // Block n is due when the samples before it would have been played: after 22050 samples at
    // 44100 a second, half a second from the start.
    const auto due =
        start_ + std::chrono::microseconds(samplesDelivered_ * 1000000 / format_.nSamplesPerSec);
    constexpr auto step = std::chrono::milliseconds(20);
    // Short steps let an interrupt end the wait within about 20 ms.
    while (!interrupted_ && std::chrono::steady_clock::now() + step < due)
        std::this_thread::sleep_for(step);
    if (!interrupted_) std::this_thread::sleep_until(due);
}

std::optional<QByteArray> AudioSource::next() {
    if (paced_) waitForSampleTime();
    AVPacket *packet = av_packet_alloc();
    int result = 0;
    while (!interrupted_ && (result = av_read_frame(input_, packet)) == AVERROR(EAGAIN))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // An interrupt, the end of the sound and a read error look the same to the caller: no block.
    if (interrupted_ || result < 0) {
        av_packet_free(&packet);
        return std::nullopt;
    }
    QByteArray samples =
        format_.wBitsPerSample == 8
            ? toEightBits(packet->data, packet->size)
            : QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
    // The packet holds 16-bit samples whatever format_ asks for, hence 2 bytes per channel: 4096
    // bytes of stereo count as 1024.
    samplesDelivered_ += packet->size / (2 * format_.nChannels);
    av_packet_free(&packet);
    return samples;
}

} // namespace capture
