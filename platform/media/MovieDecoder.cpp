#include "platform/media/MovieDecoder.h"

#include "platform/media/StreamDecoding.h"
#include "platform/media/VideoPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace media {

struct MovieDecoder::State {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int streamIndex = -1;
    double fps = 0;
    qint64 frames = 0;
    qint64 lastIndex = -1; // the frame nextFrame() returned last
    bool drained = false;

    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    AVStream *stream() const { return format->streams[streamIndex]; }
    qint64 startTime() const {
        return stream()->start_time == AV_NOPTS_VALUE ? 0 : stream()->start_time;
    }

    // The frame number of a decoded picture, from its time stamp.
    qint64 indexOf(const AVFrame *decoded) const {
        const qint64 pts = decoded->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) return lastIndex + 1;
        return std::llround(static_cast<double>(pts - startTime()) * av_q2d(stream()->time_base) *
                            fps);
    }

    // The next decoded picture of the video stream into frame; false at the end.
    bool decodeNext() {
        return decodeNextFrame(format, streamIndex, codec, packet, frame, drained);
    }

    std::optional<QImage> picture() { return rgb32Picture(scaler, *frame); }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const QString &fileName) {
    close();
    auto state = std::make_unique<State>();
    const QByteArray path = fileName.toLocal8Bit();
    if (avformat_open_input(&state->format, path.constData(), nullptr, nullptr) < 0) {
        errorText_ = QStringLiteral("The file cannot be opened");
        return false;
    }
    if (avformat_find_stream_info(state->format, nullptr) < 0) {
        errorText_ = QStringLiteral("The file is not a movie");
        return false;
    }
    const AVCodec *decoder = nullptr;
    state->streamIndex =
        av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (state->streamIndex < 0 || !decoder) {
        errorText_ = QStringLiteral("The movie has no video that can be shown");
        return false;
    }
    state->codec = openDecoder(decoder, state->stream()->codecpar);
    if (!state->codec) {
        errorText_ = QStringLiteral("The movie's video cannot be decoded");
        return false;
    }
    state->packet = av_packet_alloc();
    state->frame = av_frame_alloc();
    AVStream *video = state->stream();
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    state->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    state->frames = video->nb_frames;
    if (state->frames <= 0 && video->duration != AV_NOPTS_VALUE)
        state->frames = std::llround(static_cast<double>(video->duration) *
                                     av_q2d(video->time_base) * state->fps);
    if (state->frames <= 0 && state->format->duration != AV_NOPTS_VALUE)
        state->frames =
            std::llround(static_cast<double>(state->format->duration) / AV_TIME_BASE * state->fps);
    state_ = std::move(state);
    errorText_.clear();
    return true;
}

void MovieDecoder::close() {
    state_.reset();
}

bool MovieDecoder::isOpen() const {
    return state_ != nullptr;
}

double MovieDecoder::framesPerSecond() const {
    return state_ ? state_->fps : 0;
}

qint64 MovieDecoder::frameCount() const {
    return state_ ? std::max<qint64>(state_->frames, 0) : 0;
}

QSize MovieDecoder::frameSize() const {
    if (!state_) return {};
    return {state_->codec->width, state_->codec->height};
}

std::optional<QImage> MovieDecoder::nextFrame() {
    if (!state_ || !state_->decodeNext()) return std::nullopt;
    state_->lastIndex = state_->indexOf(state_->frame);
    return state_->picture();
}

std::optional<QImage> MovieDecoder::frameAt(qint64 index) {
    if (!state_ || index < 0) return std::nullopt;
    State &s = *state_;
    if (index <= s.lastIndex || index > s.lastIndex + 1) {
        // Back to the key frame at or before the wanted one, then decode forward to it.
        const qint64 start = s.startTime();
        const qint64 target = start + std::llround(static_cast<double>(index) / s.fps /
                                                   av_q2d(s.stream()->time_base));
        if (av_seek_frame(s.format, s.streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(s.format, s.streamIndex, start, AVSEEK_FLAG_BACKWARD) < 0)
            return std::nullopt;
        avcodec_flush_buffers(s.codec);
        s.drained = false;
        s.lastIndex = -1;
    }
    while (s.decodeNext()) {
        s.lastIndex = s.indexOf(s.frame);
        if (s.lastIndex >= index) return s.picture();
    }
    return std::nullopt;
}

} // namespace media
