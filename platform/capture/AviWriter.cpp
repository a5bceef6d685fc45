/*
 * Writes captured frames, raw or compressed, and optional sound into an AVI file that has ".part"
 * after its name until finish() renames it. Frames carry a slot number, their place in time, and
 * skipped slots become empty chunks so the pictures keep their timing. A failure has two grades:
 * fail() discards the file, stop() keeps what is written and refuses more. The order is open(),
 * then writeFrame() and writeSound(), which may come from two threads, then finish(). These calls
 * lock one mutex, some of them again through abandon(), so it must be recursive.
 */
#include "platform/capture/AviWriter.h"

#include "platform/avi/AviMuxing.h"
#include "platform/avi/EncoderSettings.h"
#include "platform/avi/ReservedAviFile.h"
#include "platform/capture/AvDevices.h"
#include "platform/media/VideoPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace capture {
namespace {

// Called by FFmpeg when the last reference to a borrowed buffer goes; deleting the heap copy of
// the shared pointer gives up this writer's hold on the frame's bits.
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

// The first reason wins, since later failures tend to follow from it. A reason that is set makes
// put(), writeFrame() and writeSound() refuse, while finish() can still complete the file. Callers
// hold the mutex.
bool AviWriter::stop(const QString &reason) {
    if (stopReason_.isEmpty()) stopReason_ = reason;
    errorText_ = stopReason_;
    return false;
}

QString AviWriter::stopReason() const {
    std::lock_guard lock(mutex_);
    return stopReason_;
}

// The file was opened on output_, so it is closed before output_ is freed. The two streams belong
// to output_ and are just forgotten here.
void AviWriter::release() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&picture_);
    avcodec_free_context(&encoder_);
    file_.close();
    if (output_) {
        avformat_free_context(output_);
        output_ = nullptr;
    }
    stream_ = nullptr;
    soundStream_ = nullptr;
}

void AviWriter::abandon() {
    std::lock_guard lock(mutex_);
    // Asked before release(), which closes the file. After a successful finish() no file is open,
    // so the destructor removes nothing.
    const bool hadFile = file_.isOpen();
    release();
    if (hadFile) QFile::remove(partPath_);
}

bool AviWriter::open(const QString &path, int width, int height, std::uint32_t microSecondsPerFrame,
                     const QString &codecName, const WAVEFORMATEX *sound) {
    std::lock_guard lock(mutex_);
    // Must come before partPath_ changes: an unfinished recording is removed under its old name.
    abandon();
    samplesWritten_ = 0;
    errorText_.clear();
    stopReason_.clear();
    framesWritten_ = 0;
    // One below the first slot, so that slot 0 is accepted.
    lastSlot_ = -1;
    videoChunks_ = 0;
    width_ = width;
    height_ = height;
    if (path.isEmpty()) return fail(QStringLiteral("No capture file is set"));
    if (width <= 0 || height <= 0) return fail(QStringLiteral("No picture to capture"));
    if (microSecondsPerFrame == 0) return fail(QStringLiteral("The frame rate is 0"));
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("The folder %1 does not exist").arg(target.absolutePath()));
    path_ = target.absoluteFilePath();
    // In the same folder as the target, so that the rename in finish() stays within one file
    // system and an existing movie is untouched until then.
    partPath_ = path_ + ".part";

    output_ = avi::newAviOutput();
    if (!output_) return fail(QStringLiteral("AVI output is not available"));
    // The video stream is made first and so gets index 0, which the video packets rely on; sound
    // comes second.
    stream_ = avformat_new_stream(output_, nullptr);
    // The stream counts in frames: its time base is exactly one frame, and frame n has the
    // time stamp n.
    AVRational frameTime{static_cast<int>(microSecondsPerFrame), 1000000};
    // For 40000 microseconds this gives 1/25, and the frame rate below is its inverse, 25/1.
    av_reduce(&frameTime.num, &frameTime.den, frameTime.num, frameTime.den, INT32_MAX);
    stream_->time_base = frameTime;
    // Kept apart from the stream because writing the header may change the stream's time base; the
    // packets are converted from this one to whatever the stream then has.
    frameTimeNum_ = frameTime.num;
    frameTimeDen_ = frameTime.den;
    stream_->avg_frame_rate = av_inv_q(frameTime);
    stream_->r_frame_rate = stream_->avg_frame_rate;
    if (codecName.isEmpty())
        avi::describeRawVideo(*stream_->codecpar, AV_PIX_FMT_BGR24, 24, width, height);
    else if (!openEncoder(codecName, width, height))
        return false;
    if (sound) addSoundStream(*sound);
    // The header describes the streams, so both must be complete before the file is opened and the
    // header written.
    if (const auto refused = file_.open(output_, partPath_))
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, *refused));
    if (!file_.writeHeader())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path_, file_.stopReason()));
    return true;
}

// One packet into the file, after the empty chunks the muxer puts before it.
bool AviWriter::put(AVPacket *packet, std::int64_t emptyChunksBefore) {
    // After a stop nothing more may reach the file, not even packets the encoder still hands out.
    if (!stopReason_.isEmpty()) return false;
    // Interleaving only matters with two streams; one stream goes straight to the file.
    if (file_.put(packet, emptyChunksBefore, soundStream_ != nullptr)) return true;
    return stop(file_.stopReason());
}

void AviWriter::addSoundStream(const WAVEFORMATEX &sound) {
    soundStream_ = avformat_new_stream(output_, nullptr);
    AVCodecParameters *p = soundStream_->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = sound.wBitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    p->sample_rate = static_cast<int>(sound.nSamplesPerSec);
    av_channel_layout_default(&p->ch_layout, sound.nChannels);
    p->bits_per_coded_sample = sound.wBitsPerSample;
    // Bytes of one sample across all channels: 16-bit stereo gives 2 * 16 / 8 = 4, and at 44100 a
    // second a bit rate of 1411200.
    p->block_align = sound.nChannels * sound.wBitsPerSample / 8;
    p->bit_rate = std::int64_t{p->block_align} * p->sample_rate * 8;
    soundStream_->time_base = {1, p->sample_rate};
    bytesPerSample_ = p->block_align;
}

bool AviWriter::writeSound(const QByteArray &samples) {
    // The sound comes from the recorder's own thread while frames are written from another; the
    // lock keeps their packets from mixing in the muxer.
    std::lock_guard lock(mutex_);
    if (!output_ || !soundStream_ || samples.isEmpty() || !stopReason_.isEmpty()) return false;
    AVPacket *packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, static_cast<int>(samples.size())) < 0) {
        av_packet_free(&packet);
        return stop(QStringLiteral("out of memory"));
    }
    std::memcpy(packet->data, samples.constData(), static_cast<size_t>(samples.size()));
    packet->stream_index = soundStream_->index;
    // Sound is timed by the samples already written, not by a clock, so each block starts where
    // the one before ended.
    packet->pts = packet->dts = av_rescale_q(
        samplesWritten_.load(), {1, soundStream_->codecpar->sample_rate}, soundStream_->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    const bool written = put(packet, 0);
    av_packet_free(&packet);
    // Counted after a successful write: 17640 bytes of 16-bit stereo are 4410 samples, a tenth of
    // a second at 44100.
    if (written) samplesWritten_ += samples.size() / bytesPerSample_;
    return written;
}

bool AviWriter::openEncoder(const QString &codecName, int width, int height) {
    const AVCodec *codec = avcodec_find_encoder_by_name(codecName.toUtf8().constData());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        return fail(QStringLiteral("The compressor %1 is not available").arg(codecName));
    encoder_ = avcodec_alloc_context3(codec);
    encoder_->width = width;
    encoder_->height = height;
    // The encoder counts in frames as the stream does: a frame's time stamp is its slot, in a
    // time base of one frame as near as the encoders' largest denominator (65535) allows. The
    // time stamps therefore never meet however long the recording, and go into the file as
    // they are.
    av_reduce(&encoder_->time_base.num, &encoder_->time_base.den, stream_->time_base.num,
              stream_->time_base.den, 65535);
    encoder_->framerate = stream_->avg_frame_rate;
    // The frames arrive as BGR: a lossless compressor keeps them exactly, a lossy one at the
    // quality the compression options start at rather than FFmpeg's low default data rate.
    encoder_->pix_fmt =
        static_cast<AVPixelFormat>(avi::encoderPixelFormat(*codec, AV_PIX_FMT_BGR24));
    avi::applyQuality(*encoder_, avi::DefaultQuality);
    // A key frame comes at least every 12 frames, which bounds how far a player must decode after
    // a seek.
    encoder_->gop_size = 12;
    // Has to be set before the encoder is opened, as that is when it decides where its headers go.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(encoder_, codec, nullptr);
    if (result < 0)
        return fail(QStringLiteral("Cannot start %1: %2").arg(codecName, avErrorText(result)));
    // Copied after opening, when the encoder's headers exist; the stream must carry them before
    // the file header is written.
    avcodec_parameters_from_context(stream_->codecpar, encoder_);
    picture_ = av_frame_alloc();
    picture_->format = encoder_->pix_fmt;
    picture_->width = width;
    picture_->height = height;
    // The buffer is sized from the format, width and height set just above.
    if (av_frame_get_buffer(picture_, 0) < 0) return fail(QStringLiteral("Out of memory"));
    scaler_ = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, encoder_->pix_fmt,
                             SWS_BICUBIC, nullptr, nullptr, nullptr);
    return scaler_ != nullptr ||
           fail(QStringLiteral("Cannot convert frames for %1").arg(codecName));
}

bool AviWriter::writeFrame(const Frame &frame, std::int64_t slot) {
    std::lock_guard lock(mutex_);
    if (!output_ || !stopReason_.isEmpty()) return false;
    // A missing picture is reported but does not stop the recording; a later valid frame is still
    // taken.
    if (!frame.isValid()) {
        errorText_ = QStringLiteral("There is no picture to capture");
        return false;
    }
    // The stream's size is fixed in the file header, so a changed size ends the recording and
    // keeps what came before.
    if (frame.width != width_ || frame.height != height_)
        return stop(QStringLiteral("the picture size changed"));
    if (slot <= lastSlot_) return true; // that slot already has its frame
    const bool written = encoder_ ? writeEncoded(frame, slot) : writeRaw(frame, slot);
    // The slot counts as taken once its frame was accepted, so a refused frame leaves the counters
    // as they were.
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
        // No buffer was made, so its free callback will not run and the copy is deleted here.
        delete owner;
        return stop(QStringLiteral("out of memory"));
    }
    AVPacket *packet = av_packet_alloc();
    packet->buf = buffer;
    packet->data = buffer->data;
    packet->size = frame.byteCount();
    packet->stream_index = 0;
    const AVRational frameTime{frameTimeNum_, frameTimeDen_};
    packet->pts = packet->dts = av_rescale_q(slot, frameTime, stream_->time_base);
    packet->duration = av_rescale_q(1, frameTime, stream_->time_base);
    // A raw picture depends on no other, so each one is a key frame.
    packet->flags |= AV_PKT_FLAG_KEY;
    // videoChunks_ is the number of slots the file already covers. With slots 0 to 4 written it is
    // 5; a frame for slot 8 then puts 3 empty chunks before it, for 5, 6 and 7, and leaves the
    // count at 9.
    const bool written = put(packet, slot - videoChunks_);
    av_packet_free(&packet);
    if (written) videoChunks_ = slot + 1;
    return written;
}

bool AviWriter::writeEncoded(const Frame &frame, std::int64_t slot) {
    // The encoder may still hold the previous picture; this gives the frame a fresh buffer in that
    // case instead of overwriting it.
    if (av_frame_make_writable(picture_) < 0) return stop(QStringLiteral("out of memory"));
    // The frame's bits may be a camera's mapped buffer, which ends with its last row.
    media::ScalerSource source;
    source.format = AV_PIX_FMT_BGR24;
    source.width = frame.width;
    source.height = frame.height;
    // The frame's rows run bottom-up. Starting at the last row with a negative stride hands them
    // over top-down without a copy: with 480 rows the first one read is row 479.
    source.planes[0] = frame.bits.get() + (frame.height - 1) * frame.stride();
    source.strides[0] = -frame.stride();
    source.ends[0] = frame.bits.get() + frame.byteCount();
    media::scaleWithin(scaler_, source, picture_->data, picture_->linesize);
    picture_->pts = slot;
    avi::frameQuality(*encoder_, *picture_);
    if (avcodec_send_frame(encoder_, picture_) < 0)
        return stop(QStringLiteral("the compressor refused a frame"));
    // An encoder may hold frames back, so success here means the frame was accepted, not that its
    // packet is in the file yet.
    return drainEncoder();
}

bool AviWriter::drainEncoder() {
    const AVRational frameTime{frameTimeNum_, frameTimeDen_};
    AVPacket *packet = av_packet_alloc();
    int result = 0;
    bool written = true;
    while (written && (result = avcodec_receive_packet(encoder_, packet)) >= 0) {
        // Packets leave in decoding order. With reordered frames the presentation time can step
        // back, while the decoding time goes up, so the place in the file follows the latter.
        const std::int64_t slot = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        packet->pts = av_rescale_q(packet->pts, frameTime, stream_->time_base);
        packet->dts = av_rescale_q(slot, frameTime, stream_->time_base);
        packet->duration = av_rescale_q(1, frameTime, stream_->time_base);
        packet->stream_index = 0;
        written = put(packet, slot - videoChunks_);
        if (written) videoChunks_ = slot + 1;
        // Empties the packet for the next round; the packet itself is reused until the loop ends.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (!written) return false;
    // EAGAIN means the encoder wants another frame and EOF that it is flushed; both are ordinary
    // ends of the loop.
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        return stop(QStringLiteral("the compressor failed (%1)").arg(avErrorText(result)));
    return true;
}

bool AviWriter::writeTrailer() {
    // After a stop the held-back frames are not fetched, as put() would refuse them.
    if (encoder_ && stopReason_.isEmpty()) {
        // A null frame tells the encoder that no more will come, so it gives up the packets it
        // held back.
        avcodec_send_frame(encoder_, nullptr);
        drainEncoder(); // a last frame that does not fit stops the writing; the rest is finished
        if (file_.broken()) return false;
    }
    return file_.writeTrailer() || stop(file_.stopReason());
}

bool AviWriter::finish() {
    std::lock_guard lock(mutex_);
    if (!output_) return false;
    // A file without a single picture is discarded. A broken one is left for salvage() below,
    // which tells how many chunks can be kept.
    if (videoChunks_ == 0 && !file_.broken())
        return fail(stopReason_.isEmpty() ? QStringLiteral("no frame captured") : stopReason_);
    // The result is not needed: what matters next is whether the file broke, and a stop for
    // another reason still leaves a finished movie.
    if (!file_.broken()) writeTrailer();
    if (file_.broken()) videoChunks_ = file_.salvage().value_or(0);
    if (videoChunks_ == 0) return fail(stopReason_);
    // The file is closed before it gets its final name, so the name appears with the complete
    // movie behind it. If the rename fails, the part file stays, since abandon() finds no open
    // file to remove.
    release();
    if (std::rename(QFile::encodeName(partPath_).constData(),
                    QFile::encodeName(path_).constData()) != 0) {
        errorText_ = QStringLiteral("Cannot name the file %1; the movie is kept as %2")
                         .arg(path_, partPath_);
        return false;
    }
    return true;
}

} // namespace capture
