#include "platform/capture/AviWriter.h"

#include "platform/avi/AviMuxing.h"
#include "platform/capture/AvDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace capture {
namespace {

void freeSharedFrame(void *owner, std::uint8_t *) {
    delete static_cast<std::shared_ptr<const std::uint8_t> *>(owner);
}

} // namespace

AviWriter::~AviWriter() {
    abandon();
}

bool AviWriter::fail(const QString &text) {
    errorText_ = text;
    abandon();
    return false;
}

void AviWriter::release() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&picture_);
    avcodec_free_context(&encoder_);
    if (output_) {
        if (output_->pb) avio_closep(&output_->pb);
        avformat_free_context(output_);
        output_ = nullptr;
    }
    stream_ = nullptr;
    soundStream_ = nullptr;
}

void AviWriter::abandon() {
    std::lock_guard lock(mutex_);
    const bool hadFile = output_ != nullptr;
    release();
    if (hadFile) QFile::remove(partPath_);
}

bool AviWriter::open(const QString &path, int width, int height, std::uint32_t microSecondsPerFrame,
                     const QString &codecName, const WAVEFORMATEX *sound) {
    std::lock_guard lock(mutex_);
    abandon();
    samplesWritten_ = 0;
    errorText_.clear();
    framesWritten_ = 0;
    lastSlot_ = -1;
    width_ = width;
    height_ = height;
    if (path.isEmpty()) return fail(QStringLiteral("No capture file is set"));
    if (width <= 0 || height <= 0) return fail(QStringLiteral("No picture to capture"));
    if (microSecondsPerFrame == 0) return fail(QStringLiteral("The frame rate is 0"));
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("The folder %1 does not exist").arg(target.absolutePath()));
    path_ = target.absoluteFilePath();
    partPath_ = path_ + ".part";

    output_ = avi::newAviOutput();
    if (!output_) return fail(QStringLiteral("AVI output is not available"));
    stream_ = avformat_new_stream(output_, nullptr);
    AVRational timeBase{static_cast<int>(microSecondsPerFrame), 1000000};
    av_reduce(&timeBase.num, &timeBase.den, timeBase.num, timeBase.den, INT32_MAX);
    stream_->time_base = timeBase;
    frameTimeNum_ = timeBase.num;
    frameTimeDen_ = timeBase.den;
    stream_->avg_frame_rate = av_inv_q(timeBase);
    stream_->r_frame_rate = stream_->avg_frame_rate;
    if (codecName.isEmpty())
        avi::describeRawVideo(*stream_->codecpar, AV_PIX_FMT_BGR24, 24, width, height);
    else if (!openEncoder(codecName, width, height))
        return false;
    if (sound) addSoundStream(*sound);
    const int opened =
        avio_open(&output_->pb, QFile::encodeName(partPath_).constData(), AVIO_FLAG_WRITE);
    if (opened < 0)
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, avErrorText(opened)));
    const int header = avformat_write_header(output_, nullptr);
    if (header < 0)
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, avErrorText(header)));
    return true;
}

void AviWriter::addSoundStream(const WAVEFORMATEX &sound) {
    soundStream_ = avformat_new_stream(output_, nullptr);
    AVCodecParameters *p = soundStream_->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = sound.wBitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    p->sample_rate = static_cast<int>(sound.nSamplesPerSec);
    av_channel_layout_default(&p->ch_layout, sound.nChannels);
    p->bits_per_coded_sample = sound.wBitsPerSample;
    p->block_align = sound.nChannels * sound.wBitsPerSample / 8;
    p->bit_rate = std::int64_t{p->block_align} * p->sample_rate * 8;
    soundStream_->time_base = {1, p->sample_rate};
    bytesPerSample_ = p->block_align;
}

int AviWriter::writePacket(AVPacket *packet) {
    // Interleaving only matters with two streams; one stream goes straight to the file.
    return soundStream_ ? av_interleaved_write_frame(output_, packet)
                        : av_write_frame(output_, packet);
}

bool AviWriter::writeSound(const QByteArray &samples) {
    std::lock_guard lock(mutex_);
    if (!output_ || !soundStream_ || samples.isEmpty()) return false;
    AVPacket *packet = av_packet_alloc();
    if (av_new_packet(packet, static_cast<int>(samples.size())) < 0) {
        av_packet_free(&packet);
        return fail(QStringLiteral("Out of memory"));
    }
    std::memcpy(packet->data, samples.constData(), static_cast<size_t>(samples.size()));
    packet->stream_index = soundStream_->index;
    packet->pts = packet->dts = av_rescale_q(
        samplesWritten_.load(), {1, soundStream_->codecpar->sample_rate}, soundStream_->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    samplesWritten_ += samples.size() / bytesPerSample_;
    const int result = writePacket(packet);
    av_packet_free(&packet);
    if (result < 0)
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, avErrorText(result)));
    return true;
}

bool AviWriter::openEncoder(const QString &codecName, int width, int height) {
    const AVCodec *codec = avcodec_find_encoder_by_name(codecName.toUtf8().constData());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        return fail(QStringLiteral("The compressor %1 is not available").arg(codecName));
    encoder_ = avcodec_alloc_context3(codec);
    encoder_->width = width;
    encoder_->height = height;
    // Many encoders count time in units of at most 65535ths of a second.
    av_reduce(&encoder_->time_base.num, &encoder_->time_base.den, stream_->time_base.num,
              stream_->time_base.den, 65535);
    stream_->time_base = encoder_->time_base;
    encoder_->framerate = stream_->avg_frame_rate;
    encoder_->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    encoder_->gop_size = 12;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(encoder_, codec, nullptr);
    if (result < 0)
        return fail(QStringLiteral("Cannot start %1: %2").arg(codecName, avErrorText(result)));
    avcodec_parameters_from_context(stream_->codecpar, encoder_);
    picture_ = av_frame_alloc();
    picture_->format = encoder_->pix_fmt;
    picture_->width = width;
    picture_->height = height;
    if (av_frame_get_buffer(picture_, 0) < 0) return fail(QStringLiteral("Out of memory"));
    scaler_ = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, encoder_->pix_fmt,
                             SWS_BICUBIC, nullptr, nullptr, nullptr);
    return scaler_ != nullptr ||
           fail(QStringLiteral("Cannot convert frames for %1").arg(codecName));
}

bool AviWriter::writeFrame(const Frame &frame, std::int64_t slot) {
    std::lock_guard lock(mutex_);
    if (!output_) return false;
    if (!frame.isValid()) {
        errorText_ = QStringLiteral("There is no picture to capture");
        return false;
    }
    if (frame.width != width_ || frame.height != height_)
        return fail(QStringLiteral("The picture size changed during the capture"));
    if (slot <= lastSlot_) return true; // that slot already has its frame
    const bool written = encoder_ ? writeEncoded(frame, slot) : writeRaw(frame, slot);
    if (written) {
        lastSlot_ = slot;
        ++framesWritten_;
    }
    return written;
}

bool AviWriter::writeRaw(const Frame &frame, std::int64_t slot) {
    // The packet borrows the frame's buffer: the bits go from the source to the file without
    // another copy.
    auto *owner = new std::shared_ptr<const std::uint8_t>(frame.bits);
    AVBufferRef *buffer = av_buffer_create(const_cast<std::uint8_t *>(frame.bits.get()),
                                           static_cast<size_t>(frame.byteCount()), &freeSharedFrame,
                                           owner, AV_BUFFER_FLAG_READONLY);
    if (!buffer) {
        delete owner;
        return fail(QStringLiteral("Out of memory"));
    }
    AVPacket *packet = av_packet_alloc();
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = frame.byteCount();
    packet->stream_index = 0;
    const AVRational frameTime{frameTimeNum_, frameTimeDen_};
    packet->pts = packet->dts = av_rescale_q(slot, frameTime, stream_->time_base);
    packet->duration = av_rescale_q(1, frameTime, stream_->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    const int result = writePacket(packet);
    av_packet_free(&packet);
    if (result < 0)
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, avErrorText(result)));
    return true;
}

bool AviWriter::writeEncoded(const Frame &frame, std::int64_t slot) {
    if (av_frame_make_writable(picture_) < 0) return fail(QStringLiteral("Out of memory"));
    const std::uint8_t *rows[4] = {frame.bits.get() + (frame.height - 1) * frame.stride(), nullptr,
                                   nullptr, nullptr};
    const int strides[4] = {-frame.stride(), 0, 0, 0};
    sws_scale(scaler_, rows, strides, 0, frame.height, picture_->data, picture_->linesize);
    picture_->pts = av_rescale_q(slot, {frameTimeNum_, frameTimeDen_}, encoder_->time_base);
    if (avcodec_send_frame(encoder_, picture_) < 0)
        return fail(QStringLiteral("The compressor refused a frame"));
    return drainEncoder();
}

bool AviWriter::drainEncoder() {
    AVPacket *packet = av_packet_alloc();
    int result = 0;
    while ((result = avcodec_receive_packet(encoder_, packet)) >= 0) {
        av_packet_rescale_ts(packet, encoder_->time_base, stream_->time_base);
        packet->stream_index = 0;
        result = writePacket(packet);
        av_packet_unref(packet);
        if (result < 0) break;
    }
    av_packet_free(&packet);
    if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, avErrorText(result)));
    return true;
}

bool AviWriter::finish() {
    std::lock_guard lock(mutex_);
    if (!output_) return false;
    if (encoder_) {
        avcodec_send_frame(encoder_, nullptr);
        if (!drainEncoder()) return false;
    }
    const int trailer = av_write_trailer(output_);
    const int flushed = output_->pb ? avio_closep(&output_->pb) : 0;
    if (trailer < 0 || flushed < 0) return fail(QStringLiteral("Cannot finish %1").arg(path_));
    release();
    if (std::rename(QFile::encodeName(partPath_).constData(),
                    QFile::encodeName(path_).constData()) != 0) {
        QFile::remove(partPath_);
        errorText_ = QStringLiteral("Cannot name the file %1").arg(path_);
        return false;
    }
    return true;
}

} // namespace capture
