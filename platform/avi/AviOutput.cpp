#include "platform/avi/AviOutput.h"

#include "platform/avi/AviMuxing.h"
#include "platform/avi/Compressors.h"
#include "platform/avi/EncoderSettings.h"
#include "platform/media/VideoPicture.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace avi {
namespace {

constexpr std::size_t InfoHeaderBytes = 40;
// Each frame thread holds a frame back; four keep 1080p30 Motion JPEG with room to spare.
constexpr int MostFrameThreads = 4;

template <typename T> T readLittle(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The pixel layout an encoder's frames are converted from for a bitmap's depth; none for depths
// FFmpeg cannot convert.
AVPixelFormat pixelFormatOf(int bitCount) {
    switch (bitCount) {
    case 8:
        return AV_PIX_FMT_PAL8;
    case 16:
        return AV_PIX_FMT_RGB555LE;
    case 24:
        return AV_PIX_FMT_BGR24;
    case 32:
        return AV_PIX_FMT_BGR0;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// The layout FFmpeg's AVI reader and writer pair with full frames of a depth: 32-bit bitmaps
// are read back as blue, green, red and alpha, their fourth byte taken for alpha. Described as
// the encoders take them (the fourth byte unused), the writer would call the movie unreadable,
// which it is not: its header says 32 bits.
AVPixelFormat storedPixelFormatOf(int bitCount) {
    return bitCount == 32 ? AV_PIX_FMT_BGRA : pixelFormatOf(bitCount);
}

// A live recording of a large picture must be encoded within its frame interval. Frames coded
// on threads of their own come out exactly as one core codes them; slices make a bigger file
// (each slice starts its prediction afresh: Motion JPEG grew by a fifth), so they serve only an
// encoder without frame threads that one core cannot keep at 1080p30 (MPEG-4 codes about 36
// frames a second there on one core, too close to keep up while the screen is grabbed).
void useThreads(AVCodecContext &encoder) {
    const int capabilities = encoder.codec->capabilities;
    if (capabilities & AV_CODEC_CAP_FRAME_THREADS) {
        encoder.thread_count =
            std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MostFrameThreads);
        encoder.thread_type = FF_THREAD_FRAME;
    } else if (capabilities & AV_CODEC_CAP_SLICE_THREADS) {
        encoder.thread_count = 0;
        encoder.thread_type = FF_THREAD_SLICE;
    }
}

int dibStride(int width, int bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

} // namespace

AviOutput::~AviOutput() {
    finish();
}

HRESULT AviOutput::create(const QString &path, FileCreation creation) {
    release();
    output_ = newAviOutput();
    if (!output_) return AVIERR_UNSUPPORTED;
    if (file_.open(output_, path, creation)) {
        const bool nameTaken = file_.failure() == FileFailure::NameTaken;
        release();
        return nameTaken ? STG_E_FILEALREADYEXISTS : AVIERR_FILEOPEN;
    }
    return AVIERR_OK;
}

HRESULT AviOutput::addVideoStream(const AVISTREAMINFO &header) {
    if (!output_) return AVIERR_FILEOPEN;
    if (stream_ || header.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
    if (header.dwRate == 0 || header.dwScale == 0) return AVIERR_BADPARAM;
    stream_ = avformat_new_stream(output_, nullptr);
    if (!stream_) return AVIERR_MEMORY;
    header_ = header;
    AVRational frameTime{static_cast<int>(header.dwScale), static_cast<int>(header.dwRate)};
    av_reduce(&frameTime.num, &frameTime.den, frameTime.num, frameTime.den, 65535);
    stream_->time_base = frameTime;
    stream_->avg_frame_rate = av_inv_q(frameTime);
    stream_->r_frame_rate = stream_->avg_frame_rate;
    return AVIERR_OK;
}

HRESULT AviOutput::setFormat(std::span<const std::uint8_t> bitmapInfo,
                             const AVICOMPRESSOPTIONS *options) {
    if (!stream_) return AVIERR_NODATA;
    if (headerWritten_ || picture_) return AVIERR_UNSUPPORTED; // one format per movie
    if (bitmapInfo.size() < InfoHeaderBytes) return AVIERR_BADFORMAT;
    Picture picture;
    picture.width = readLittle<std::int32_t>(bitmapInfo, 4);
    const auto height = readLittle<std::int32_t>(bitmapInfo, 8);
    picture.bitCount = readLittle<std::uint16_t>(bitmapInfo, 14);
    const auto compression = readLittle<std::uint32_t>(bitmapInfo, 16);
    if (picture.width <= 0 || height == 0 || height == INT32_MIN || compression != 0 ||
        picture.width > 32768 || std::abs(height) > 32768)
        return AVIERR_BADFORMAT;
    if (picture.bitCount != 1 && picture.bitCount != 4 && picture.bitCount != 8 &&
        picture.bitCount != 16 && picture.bitCount != 24 && picture.bitCount != 32)
        return AVIERR_BADFORMAT;
    picture.height = std::abs(height);
    picture.topDown = height < 0;
    picture.stride = dibStride(picture.width, picture.bitCount);
    picture.palette =
        QByteArray(reinterpret_cast<const char *>(bitmapInfo.data()) + InfoHeaderBytes,
                   static_cast<qsizetype>(bitmapInfo.size() - InfoHeaderBytes));
    picture_ = picture;

    const FOURCC handler = options ? options->fccHandler : 0;
    if (isFullFrames(handler)) return describeFullFrames();
    const Compressor *compressor = compressorOf(handler);
    if (!compressor) return AVIERR_NOCOMPRESSOR;
    return openEncoder(*compressor, *options);
}

HRESULT AviOutput::describeFullFrames() {
    AVCodecParameters &parameters = *stream_->codecpar;
    const int bitCount = picture_->bitCount;
    if (bitCount > 8) {
        describeRawVideo(parameters, storedPixelFormatOf(bitCount), bitCount, picture_->width,
                         picture_->height);
        return AVIERR_OK;
    }
    // Palette pictures of every depth: the stream format carries the bitmaps' own colour
    // table, exactly as many entries as the depth has colours (the muxer writes the extra
    // data as the table and counts it as the colours used).
    describeRawVideo(parameters, AV_PIX_FMT_PAL8, bitCount, picture_->width, picture_->height);
    const int tableBytes = (1 << bitCount) * 4;
    parameters.extradata =
        static_cast<std::uint8_t *>(av_mallocz(tableBytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters.extradata) return AVIERR_MEMORY;
    parameters.extradata_size = tableBytes;
    std::memcpy(parameters.extradata, picture_->palette.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(picture_->palette.size()),
                                      static_cast<std::size_t>(tableBytes)));
    for (int entry = 0; entry < (1 << bitCount); ++entry)
        parameters.extradata[entry * 4 + 3] = 0; // the reserved byte of each RGBQUAD
    return AVIERR_OK;
}

HRESULT AviOutput::openEncoder(const Compressor &compressor, const AVICOMPRESSOPTIONS &options) {
    const AVPixelFormat source = pixelFormatOf(picture_->bitCount);
    const AVCodec *codec = avcodec_find_encoder_by_name(compressor.encoder);
    if (!codec || source == AV_PIX_FMT_NONE) return AVIERR_NOCOMPRESSOR;
    encoder_ = avcodec_alloc_context3(codec);
    encoder_->width = picture_->width;
    encoder_->height = picture_->height;
    encoder_->time_base = stream_->time_base;
    encoder_->framerate = stream_->avg_frame_rate;
    encoder_->pix_fmt = static_cast<AVPixelFormat>(encoderPixelFormat(*codec, source));
    // "Key Frame Every" ticked: a key frame that many frames apart; unticked: every frame.
    encoder_->gop_size = options.dwKeyFrameEvery > 0 && (options.dwFlags & AVICOMPRESSF_KEYFRAMES)
                             ? static_cast<int>(options.dwKeyFrameEvery)
                             : 1;
    if ((options.dwFlags & AVICOMPRESSF_DATARATE) && options.dwBytesPerSecond > 0)
        encoder_->bit_rate = static_cast<std::int64_t>(options.dwBytesPerSecond) * 8;
    else
        applyQuality(*encoder_,
                     options.dwFlags & AVICOMPRESSF_VALID ? options.dwQuality : DefaultQuality);
    if (codec->id == AV_CODEC_ID_MJPEG) encoder_->color_range = AVCOL_RANGE_JPEG;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    useThreads(*encoder_);
    if (avcodec_open2(encoder_, codec, nullptr) < 0) return AVIERR_NOCOMPRESSOR;
    avcodec_parameters_from_context(stream_->codecpar, encoder_);
    stream_->codecpar->codec_tag = compressor.fourCC;
    frame_ = av_frame_alloc();
    frame_->format = encoder_->pix_fmt;
    frame_->width = encoder_->width;
    frame_->height = encoder_->height;
    if (av_frame_get_buffer(frame_, 0) < 0) return AVIERR_MEMORY;
    scaler_ =
        sws_getContext(picture_->width, picture_->height, source, picture_->width, picture_->height,
                       encoder_->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    return scaler_ ? AVIERR_OK : AVIERR_NOCOMPRESSOR;
}

HRESULT AviOutput::writeHeader() {
    if (headerWritten_) return AVIERR_OK;
    if (!stream_->codecpar->width) {
        // A stream that never got a format: an empty movie of the frame's size.
        describeRawVideo(*stream_->codecpar, AV_PIX_FMT_BGR24, 24,
                         std::max(1, header_.rcFrame.right - header_.rcFrame.left),
                         std::max(1, header_.rcFrame.bottom - header_.rcFrame.top));
    }
    headerWritten_ = true;
    return file_.writeHeader() ? AVIERR_OK : AVIERR_FILEWRITE;
}

HRESULT AviOutput::writeFrame(std::int64_t position, std::span<const std::uint8_t> bits,
                              std::uint32_t /*flags*/) {
    if (!output_ || !stream_) return AVIERR_FILEOPEN;
    if (!picture_) return AVIERR_BADFORMAT;
    if (position < nextPosition_) return AVIERR_BADPARAM;
    const std::size_t frameBytes =
        static_cast<std::size_t>(picture_->stride) * static_cast<std::size_t>(picture_->height);
    if (bits.size() < frameBytes) return AVIERR_BADPARAM;
    if (const HRESULT header = writeHeader(); header != AVIERR_OK) return header;
    // A file that stopped (its disk full) takes no more frames: it is finished as it stands.
    if (!file_.stopReason().isEmpty()) return writeFailure();
    const HRESULT written = encoder_ ? writeEncoded(position, bits.first(frameBytes))
                                     : writeRaw(position, bits.first(frameBytes));
    if (written == AVIERR_OK) nextPosition_ = position + 1;
    return written == AVIERR_FILEWRITE ? writeFailure() : written;
}

// The file's own reason to refuse a frame, as the caller's code: a full disk is told apart.
HRESULT AviOutput::writeFailure() const {
    return file_.failure() == FileFailure::DiskFull ? STG_E_MEDIUMFULL : AVIERR_FILEWRITE;
}

HRESULT AviOutput::writeRaw(std::int64_t position, std::span<const std::uint8_t> bits) {
    AVPacket *packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, static_cast<int>(bits.size())) < 0) {
        av_packet_free(&packet);
        return AVIERR_MEMORY;
    }
    if (picture_->topDown) {
        // The file keeps rows bottom-up.
        const std::size_t stride = static_cast<std::size_t>(picture_->stride);
        for (int row = 0; row < picture_->height; ++row)
            std::memcpy(packet->data + stride * static_cast<std::size_t>(row),
                        bits.data() + stride * static_cast<std::size_t>(picture_->height - 1 - row),
                        stride);
    } else {
        std::memcpy(packet->data, bits.data(), bits.size());
    }
    packet->stream_index = stream_->index;
    packet->pts = packet->dts = position;
    packet->duration = 1;
    packet->flags |= AV_PKT_FLAG_KEY; // a full frame needs no other to be shown
    const bool written = put(packet);
    av_packet_free(&packet);
    return written ? AVIERR_OK : AVIERR_FILEWRITE;
}

HRESULT AviOutput::writeEncoded(std::int64_t position, std::span<const std::uint8_t> bits) {
    if (av_frame_make_writable(frame_) < 0) return AVIERR_MEMORY;
    const int stride = picture_->stride;
    const std::uint8_t *firstRow =
        picture_->topDown ? bits.data()
                          : bits.data() + static_cast<std::size_t>(stride) *
                                              static_cast<std::size_t>(picture_->height - 1);
    std::uint32_t palette[256] = {};
    const std::size_t colours =
        std::min<std::size_t>(static_cast<std::size_t>(picture_->palette.size()) / 4, 256);
    for (std::size_t i = 0; i < colours; ++i) {
        std::memcpy(&palette[i], picture_->palette.constData() + i * 4, 4);
        palette[i] |= 0xFF000000u;
    }
    media::ScalerSource source;
    source.format = pixelFormatOf(picture_->bitCount);
    source.width = picture_->width;
    source.height = picture_->height;
    source.planes[0] = firstRow;
    source.planes[1] = reinterpret_cast<const std::uint8_t *>(palette);
    source.strides[0] = picture_->topDown ? stride : -stride;
    source.ends[0] = bits.data() + bits.size();
    media::scaleWithin(scaler_, source, frame_->data, frame_->linesize);
    frame_->pts = position;
    frameQuality(*encoder_, *frame_);
    // Which frames the movie keeps as key frames is the encoder's choice, by the options'
    // key-frame interval; the flag a bitmap is handed in with says only that it is whole.
    frame_->pict_type = AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(encoder_, frame_) < 0) return AVIERR_FILEWRITE;
    return drainEncoder(false);
}

HRESULT AviOutput::drainEncoder(bool flush) {
    if (flush) avcodec_send_frame(encoder_, nullptr);
    AVPacket *packet = av_packet_alloc();
    HRESULT result = AVIERR_OK;
    int received = 0;
    while ((received = avcodec_receive_packet(encoder_, packet)) >= 0) {
        av_packet_rescale_ts(packet, encoder_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        if (!put(packet)) result = AVIERR_FILEWRITE;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return result;
}

// Stamped with the slot it stands for, after the slots left empty before it.
bool AviOutput::put(AVPacket *packet) {
    const std::int64_t slot = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (!file_.put(packet, slot - chunks_)) return false;
    chunks_ = std::max(chunks_, slot + 1);
    return true;
}

// A file whose disk filled is finished whole with the frames it took (its index and lengths);
// one whose write failed halfway is cut after its last whole chunk.
HRESULT AviOutput::finish() {
    if (!output_) return AVIERR_OK;
    HRESULT result = AVIERR_OK;
    if (stream_) {
        result = writeHeader();
        if (result == AVIERR_OK && encoder_ && file_.stopReason().isEmpty())
            result = drainEncoder(true);
        if (headerWritten_ && !file_.broken() && !file_.writeTrailer()) result = AVIERR_FILEWRITE;
        if (file_.broken()) {
            file_.salvage();
            result = AVIERR_FILEWRITE;
        }
    }
    release();
    return result;
}

void AviOutput::release() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
    file_.close();
    if (output_) {
        avformat_free_context(output_);
        output_ = nullptr;
    }
    stream_ = nullptr;
    picture_.reset();
    headerWritten_ = false;
    chunks_ = 0;
    nextPosition_ = 0;
}

} // namespace avi
