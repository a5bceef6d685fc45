/*
 * Turns a video file into a list of pictures held in memory. The decoder opens the container,
 * picks its best video stream and opens a codec for it, then feeds packets in and collects frames
 * until the file ends or a cap on count or bytes is reached. open must succeed before decodeAll,
 * which uses the format, codec and stream number it sets. decodeAll moves the clip out, so one
 * decoder serves one file.
 */
#include "platform/animation/ClipDecoder.h"

#include "platform/media/StreamDecoding.h"
#include "platform/media/VideoPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace animation {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext *scaler) const { sws_freeContext(scaler); }
};

constexpr int DefaultIntervalMs = 100;

// Takes the average rate, or r_frame_rate when no average is known. 25/1 gives 40 ms and
// 30000/1001 gives 33; a result outside 10 to 5000 ms, such as 8.3 at 120 frames a second, becomes
// the default.
int intervalOf(const AVStream *stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return DefaultIntervalMs;
    const double ms = 1000.0 * rate.den / rate.num;
    return ms >= 10 && ms <= 5000 ? static_cast<int>(ms + 0.5) : DefaultIntervalMs;
}

class Decoder {
public:
    bool open(const QString &file) {
        AVFormatContext *raw = nullptr;
        if (avformat_open_input(&raw, file.toUtf8().constData(), nullptr, nullptr) < 0)
            return false;
        format_.reset(raw);
        if (avformat_find_stream_info(format_.get(), nullptr) < 0) return false;
        const AVCodec *codec = nullptr;
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return false;
        codec_.reset(media::openDecoder(codec, format_->streams[stream_]->codecpar));
        if (!codec_) return false;
        clip_.frameIntervalMs = intervalOf(format_->streams[stream_]);
        return true;
    }

    std::optional<Clip> decodeAll() {
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
        if (!packet || !frame) return std::nullopt;
        while (!full() && av_read_frame(format_.get(), packet.get()) >= 0) {
            if (packet->stream_index == stream_ &&
                avcodec_send_packet(codec_.get(), packet.get()) >= 0)
                receiveFrames(frame.get());
            av_packet_unref(packet.get());
        }
        // A null packet starts draining: the codec hands out frames it still holds back, which
        // would otherwise be missing from the end of the clip.
        avcodec_send_packet(codec_.get(), nullptr);
        receiveFrames(frame.get());
        if (clip_.frames.empty()) return std::nullopt;
        return std::move(clip_);
    }

private:
    // Checked before each frame, so the byte total can pass its cap by the one picture that
    // crosses it.
    bool full() const {
        return static_cast<int>(clip_.frames.size()) >= MaxClipFrames || keptBytes_ >= MaxClipBytes;
    }

    void receiveFrames(AVFrame *frame) {
        while (!full() && avcodec_receive_frame(codec_.get(), frame) >= 0) {
            keep(frame);
            av_frame_unref(frame);
        }
    }

    void keep(const AVFrame *frame) {
        // Ownership is given up for the call and the pointer taken back afterwards, so a context
        // replaced meanwhile is not freed a second time.
        SwsContext *scaler = scaler_.release();
        std::optional<QImage> image = media::rgb32Picture(scaler, *frame);
        scaler_.reset(scaler);
        if (!image) return;
        keptBytes_ += image->sizeInBytes();
        clip_.frames.push_back(std::move(*image));
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    std::unique_ptr<SwsContext, ScalerFreer> scaler_;
    int stream_ = -1;
    Clip clip_;
    qsizetype keptBytes_ = 0;
};

} // namespace

std::optional<Clip> decodeClip(const QString &file) {
    Decoder decoder;
    if (!decoder.open(file)) return std::nullopt;
    return decoder.decodeAll();
}

} // namespace animation
