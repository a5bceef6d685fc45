/*
 * Reads media files through libavformat and describes their streams in AVI records, with rates as
 * scale and rate pairs. FrameReader adds pictures: it fetches a decoded frame by number, scales it
 * to the wanted size and places it behind a ready-made information header in a single reused
 * buffer. It is built on the format context that AviInput owns, so the input must be open first
 * and must outlive the reader.
 */
#include "platform/avi/AviInput.h"

#include "platform/media/StreamFrames.h"
#include "platform/media/VideoPicture.h"

#include <QFile>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace avi {
namespace {

constexpr int InfoHeaderBytes = 40;

// Other kinds, such as subtitles, give 0, which streamCount uses to leave them out.
FOURCC typeOf(const AVStream *stream) {
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return streamtypeVIDEO;
    case AVMEDIA_TYPE_AUDIO:
        return streamtypeAUDIO;
    default:
        return 0;
    }
}

// Seconds per frame as a fraction: 30000/1001 frames a second gives 1001/30000. Without an average
// rate the stream's time base stands in.
AVRational frameTimeOf(const AVStream *stream) {
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        return av_inv_q(stream->avg_frame_rate);
    return stream->time_base;
}

// DIB rows are padded to whole 4-byte units: a width of 5 needs 120 bits, rounded up to 128, so 16
// bytes.
int stride24(int width) {
    return ((width * 24 + 31) / 32) * 4;
}

} // namespace

AviInput::~AviInput() {
    avformat_close_input(&input_);
}

HRESULT AviInput::open(const QString &path) {
    if (avformat_open_input(&input_, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return AVIERR_FILEOPEN;
    if (avformat_find_stream_info(input_, nullptr) < 0) return AVIERR_FILEREAD;
    return AVIERR_OK;
}

int AviInput::streamIndex(FOURCC type, int number) const {
    // The number is counted down only on streams of the wanted type. With video, sound, sound,
    // asking for sound 1 skips index 1 and returns 2.
    for (unsigned i = 0; input_ && i < input_->nb_streams; ++i)
        if (typeOf(input_->streams[i]) == type && number-- == 0) return static_cast<int>(i);
    return -1;
}

int AviInput::streamCount() const {
    int count = 0;
    for (unsigned i = 0; input_ && i < input_->nb_streams; ++i)
        if (typeOf(input_->streams[i])) ++count;
    return count;
}

AVStream *AviInput::stream(int index) const {
    if (!input_ || index < 0 || index >= static_cast<int>(input_->nb_streams)) return nullptr;
    return input_->streams[index];
}

std::int64_t AviInput::streamLength(int index) const {
    const AVStream *s = stream(index);
    if (!s) return -1;
    if (s->nb_frames > 0) return s->nb_frames;
    if (s->duration > 0) return s->duration;
    return -1;
}

AVIFILEINFO AviInput::fileInfo() const {
    AVIFILEINFO info;
    info.dwStreams = static_cast<std::uint32_t>(streamCount());
    if (const AVStream *video = stream(streamIndex(streamtypeVIDEO, 0))) {
        info.dwWidth = static_cast<std::uint32_t>(video->codecpar->width);
        info.dwHeight = static_cast<std::uint32_t>(video->codecpar->height);
        const AVRational frameTime = frameTimeOf(video);
        // Rate divided by scale is frames per second, so a frame time of 1/25 gives scale 1 and
        // rate 25.
        info.dwScale = static_cast<std::uint32_t>(frameTime.num);
        info.dwRate = static_cast<std::uint32_t>(frameTime.den);
        // An unknown length of -1 becomes 0, because the field is unsigned.
        info.dwLength =
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, streamLength(video->index)));
    }
    std::strncpy(info.szFileType, "AVI", sizeof info.szFileType - 1);
    return info;
}

AVISTREAMINFO AviInput::streamInfo(int index) const {
    AVISTREAMINFO info;
    const AVStream *s = stream(index);
    if (!s) return info;
    info.fccType = typeOf(s);
    info.fccHandler = s->codecpar->codec_tag;
    const AVRational frameTime = info.fccType == streamtypeVIDEO ? frameTimeOf(s) : s->time_base;
    info.dwScale = static_cast<std::uint32_t>(frameTime.num);
    info.dwRate = static_cast<std::uint32_t>(frameTime.den);
    info.dwLength = static_cast<std::uint32_t>(std::max<std::int64_t>(0, streamLength(index)));
    if (info.fccType == streamtypeVIDEO)
        info.rcFrame = {0, 0, s->codecpar->width, s->codecpar->height};
    return info;
}

FrameReader::FrameReader(AviInput &input, int streamIndex, int width, int height)
    : width_(width)
    , height_(height) {
    // Returning here leaves frames_ null, so isOpen reports false and frame returns null.
    if (!input.stream(streamIndex) || width <= 0 || height <= 0) return;
    frames_ = std::make_unique<media::StreamFrames>(input.format(), streamIndex);
    frames_->setLength(input.streamLength(streamIndex));
    const int stride = stride24(width);
    // The exact size of header and padded rows: 5 by 2 gives 40 + 32 = 72. The buffer itself is
    // sized by scalerBufferSize, so readers of the DIB go by this number.
    frameBytes_ = static_cast<std::size_t>(InfoHeaderBytes + stride * height);
    dib_ = QByteArray(InfoHeaderBytes + media::scalerBufferSize(stride, height), '\0');
    const std::int32_t header[] = {InfoHeaderBytes, width, height};
    // Size, width and height fill offsets 0 to 11, planes and bits 12 to 15, and the image size 20
    // to 23. The field at 16 stays zero, which means uncompressed. The positive height declares
    // bottom-up rows, matching the row order used in frame.
    std::memcpy(dib_.data(), header, sizeof header);
    const std::uint16_t planesAndBits[] = {1, 24};
    std::memcpy(dib_.data() + 12, planesAndBits, sizeof planesAndBits);
    const std::uint32_t sizeImage = static_cast<std::uint32_t>(stride * height);
    std::memcpy(dib_.data() + 20, &sizeImage, 4);
}

FrameReader::~FrameReader() {
    sws_freeContext(scaler_);
}

bool FrameReader::isOpen() const {
    return frames_ && frames_->isOpen();
}

const std::uint8_t *FrameReader::frame(std::int64_t n) {
    if (!isOpen() || n < 0) return nullptr;
    // The buffer still holds this frame, so asking again costs no decoding.
    if (n == dibFrame_) return reinterpret_cast<const std::uint8_t *>(dib_.constData());
    const AVFrame *decoded = frames_->frameAt(n);
    if (!decoded) return nullptr;
    // Reuses the scaler while size and format stay the same and replaces it when they change, so a
    // stream may switch size midway.
    scaler_ = sws_getCachedContext(scaler_, decoded->width, decoded->height,
                                   static_cast<AVPixelFormat>(decoded->format), width_, height_,
                                   AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_) return nullptr;
    media::scaleInto(scaler_, *decoded,
                     {reinterpret_cast<std::uint8_t *>(dib_.data()) + InfoHeaderBytes, width_,
                      height_, 3, stride24(width_), media::RowOrder::BottomUp});
    // Set only after the conversion, so a failed decode leaves number and buffer matching.
    dibFrame_ = n;
    return reinterpret_cast<const std::uint8_t *>(dib_.constData());
}

} // namespace avi
