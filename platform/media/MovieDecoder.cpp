#include "platform/media/MovieDecoder.h"

#include "platform/media/StreamFrames.h"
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
    std::unique_ptr<StreamFrames> frames;
    SwsContext *scaler = nullptr;
    int streamIndex = -1;
    double fps = 0;
    qint64 frameCount = 0;
    qint64 lastIndex = -1; // the frame returned last

    ~State() {
        sws_freeContext(scaler);
        frames.reset();
        avformat_close_input(&format);
    }

    AVStream *stream() const { return format->streams[streamIndex]; }

    std::optional<QImage> pictureAt(qint64 index) {
        const AVFrame *picture = frames->frameAt(index);
        if (!picture) return std::nullopt;
        lastIndex = index;
        return rgb32Picture(scaler, *picture);
    }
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
    state->frames = std::make_unique<StreamFrames>(state->format, state->streamIndex);
    if (!state->frames->isOpen()) {
        errorText_ = QStringLiteral("The movie's video cannot be decoded");
        return false;
    }
    AVStream *video = state->stream();
    AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    state->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    // A stream's frame count includes the frames a recorder dropped (empty slots).
    state->frameCount = video->nb_frames;
    if (state->frameCount <= 0 && video->duration != AV_NOPTS_VALUE)
        state->frameCount = std::llround(static_cast<double>(video->duration) *
                                         av_q2d(video->time_base) * state->fps);
    if (state->frameCount <= 0 && state->format->duration != AV_NOPTS_VALUE)
        state->frameCount =
            std::llround(static_cast<double>(state->format->duration) / AV_TIME_BASE * state->fps);
    if (state->frameCount > 0) state->frames->setLength(state->frameCount);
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
    return state_ ? std::max<qint64>(state_->frameCount, 0) : 0;
}

QSize MovieDecoder::frameSize() const {
    if (!state_) return {};
    const AVCodecContext *codec = state_->frames->decoder();
    return {codec->width, codec->height};
}

std::optional<QImage> MovieDecoder::nextFrame() {
    if (!state_) return std::nullopt;
    return state_->pictureAt(state_->lastIndex + 1);
}

std::optional<QImage> MovieDecoder::frameAt(qint64 index) {
    if (!state_ || index < 0) return std::nullopt;
    return state_->pictureAt(index);
}

} // namespace media
