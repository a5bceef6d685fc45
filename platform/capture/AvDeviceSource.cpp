/*
 * Opens a test card or a camera through FFmpeg and hands out its pictures one at a time as bitmap
 * frames. open() sets up the input, then a decoder unless the packets already hold finished rows;
 * next() reads packets until one gives a frame. Finished rows are passed on without a copy where
 * their length fits and are padded otherwise; the rest is decoded and converted. interrupted_ is
 * atomic so that another thread can end a wait or a read, and open() clears it for a new run.
 */
#include "platform/capture/AvDeviceSource.h"

#include "platform/capture/AvDevices.h"

#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace capture {
namespace {

// The test card keeps as many frames for a held-up reader as a camera's driver typically queues.
constexpr long long QueuedTestCardFrames = 32;

QString testCardGraph(const VideoFormat &format) {
    // vflip only moves row pointers; lavfi's copy into the packet then writes the rows
    // bottom-up, which is the bitmap order every consumer here wants.
    return QStringLiteral("%1=size=%2x%3:rate=%4,vflip,format=bgr24")
        .arg(format.pattern.isEmpty() ? QStringLiteral("testsrc2") : format.pattern)
        .arg(format.width)
        .arg(format.height)
        .arg(format.framesPerSecond, 0, 'f', 3);
}

// Frees the packet when the last frame that points into it is gone.
std::shared_ptr<AVPacket> sharedPacket(AVPacket *packet) {
    return {packet, [](AVPacket *p) { av_packet_free(&p); }};
}

} // namespace

AvDeviceSource::AvDeviceSource(CaptureDriver driver)
    : driver_(std::move(driver)) {
    registerAvDevices();
}

AvDeviceSource::~AvDeviceSource() {
    close();
}

int AvDeviceSource::interruptCallback(void *self) {
    return static_cast<AvDeviceSource *>(self)->interrupted_.load() ? 1 : 0;
}

// Leaves nothing half open: the text is kept for errorText(), the rest is released, and the false
// result can be returned directly by the caller.
bool AvDeviceSource::fail(const QString &text) {
    errorText_ = text;
    close();
    return false;
}

// Works at any stage of opening, as the FFmpeg calls accept null. They also clear the pointers
// they are given by address; sws_freeContext takes the pointer itself, so scaler_ is cleared by
// hand to prevent a second free.
void AvDeviceSource::close() {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    av_frame_free(&decoded_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&input_);
    bitsReady_ = false;
}

bool AvDeviceSource::open(const VideoFormat &wanted) {
    close();
    interrupted_ = false;
    errorText_.clear();
    // Written as a negation so that a NaN rate is refused as well; the rate is later a divisor.
    if (wanted.width <= 0 || wanted.height <= 0 || !(wanted.framesPerSecond > 0))
        return fail(QStringLiteral("Invalid video format"));
    if (!openInput(wanted) || !openDecoder()) return false;
    paced_ = 0;
    // The test card's due times count from here, so the time spent opening does not make its first
    // frames late.
    clockStart_ = std::chrono::steady_clock::now();
    return true;
}

bool AvDeviceSource::openInput(const VideoFormat &wanted) {
    input_ = avformat_alloc_context();
    // Set before opening, so that an interrupt can also end an open that blocks.
    input_->interrupt_callback = {&AvDeviceSource::interruptCallback, this};
    AVDictionary *options = nullptr;
    QByteArray url;
    const AVInputFormat *device = nullptr;
    if (driver_.kind == CaptureDriver::Kind::TestCard) {
        device = av_find_input_format("lavfi");
        url = testCardGraph(wanted).toUtf8();
    } else {
        device = av_find_input_format("video4linux2");
        url = driver_.devicePath.toLocal8Bit();
        // These are requests in FFmpeg's own notation, such as "640x480"; what the camera really
        // delivers is read from the stream further down.
        av_dict_set(&options, "video_size",
                    QStringLiteral("%1x%2").arg(wanted.width).arg(wanted.height).toUtf8(), 0);
        av_dict_set(&options, "framerate", QByteArray::number(wanted.framesPerSecond), 0);
    }
    if (!device) return fail(QStringLiteral("The capture device support is missing"));
    int result = avformat_open_input(&input_, url.constData(), device, &options);
    av_dict_free(&options);
    if (result < 0 && driver_.kind == CaptureDriver::Kind::Camera) {
        // The camera refused the size or rate: take what it offers by itself.
        input_ = avformat_alloc_context();
        input_->interrupt_callback = {&AvDeviceSource::interruptCallback, this};
        result = avformat_open_input(&input_, url.constData(), device, nullptr);
    }
    if (result < 0) {
        input_ = nullptr; // freed by avformat_open_input on failure
        return fail(QStringLiteral("Cannot open %1: %2").arg(driver_.name, avErrorText(result)));
    }
    if (input_->nb_streams < 1 || input_->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return fail(QStringLiteral("%1 delivers no video").arg(driver_.name));
    const AVStream *stream = input_->streams[0];
    // From here on format_ holds what the device delivers, not what was wanted. The wanted rate
    // stays when the stream does not state one.
    format_ = wanted;
    format_.width = stream->codecpar->width;
    format_.height = stream->codecpar->height;
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        format_.framesPerSecond = av_q2d(stream->avg_frame_rate);
    return true;
}

bool AvDeviceSource::openDecoder() {
    const AVCodecParameters *parameters = input_->streams[0]->codecpar;
    // The pixel format alone does not tell the order of the rows. The test card's graph has turned
    // them bottom-up, so a camera's BGR24 still goes through the decoder.
    bitsReady_ = driver_.kind == CaptureDriver::Kind::TestCard &&
                 parameters->codec_id == AV_CODEC_ID_RAWVIDEO &&
                 parameters->format == AV_PIX_FMT_BGR24;
    if (bitsReady_) return true;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return fail(
            QStringLiteral("%1 delivers a picture format that cannot be read").arg(driver_.name));
    decoder_ = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder_, parameters);
    const int result = avcodec_open2(decoder_, codec, nullptr);
    if (result < 0)
        return fail(QStringLiteral("Cannot decode %1: %2").arg(driver_.name, avErrorText(result)));
    decoded_ = av_frame_alloc();
    return true;
}

std::chrono::steady_clock::time_point AvDeviceSource::waitForFrameTime() {
    // Cameras deliver at their own pace; the test card is held to its frame rate here. A reader
    // held up (a loaded machine) gets the frames it missed at once, each with the time it was
    // due, as a camera hands out its queued buffers; those older than the queue are gone.
    using namespace std::chrono;
    const auto period = duration<double>(1.0 / format_.framesPerSecond);
    const auto now = steady_clock::now();
    const auto lastDue = static_cast<long long>(duration<double>(now - clockStart_) / period);
    // At 25 frames a second a period is 40 ms. A reader that comes back 2.01 s after the start
    // finds lastDue at 50, so paced_ rises to at least 19, and frames 19 to 50, 32 in all, are due
    // at once. A reader that keeps up has the larger paced_ already and is not moved.
    paced_ = std::max(paced_, lastDue - QueuedTestCardFrames + 1);
    const auto due = clockStart_ + duration_cast<steady_clock::duration>(period * paced_);
    if (now < due) sleepUntil(due);
    ++paced_;
    return due;
}

void AvDeviceSource::sleepUntil(std::chrono::steady_clock::time_point due) const {
    // In short steps, so an interrupt ends even a wait for a slow frame rate soon.
    constexpr auto step = std::chrono::milliseconds(20);
    while (!interrupted_ && std::chrono::steady_clock::now() + step < due)
        std::this_thread::sleep_for(step);
    if (!interrupted_) std::this_thread::sleep_until(due);
}

std::optional<Frame> AvDeviceSource::next() {
    if (!input_) return std::nullopt;
    const bool testCard = driver_.kind == CaptureDriver::Kind::TestCard;
    // The wait comes once per call, before the loop, so a packet that gives no frame does not use
    // up a second frame time.
    const auto due = testCard ? waitForFrameTime() : std::chrono::steady_clock::time_point{};
    while (!interrupted_) {
        AVPacket *packet = av_packet_alloc();
        const int result = av_read_frame(input_, packet);
        // The device has nothing ready yet; a short sleep keeps the loop from spinning and it then
        // looks at interrupted_ again.
        if (result == AVERROR(EAGAIN)) {
            av_packet_free(&packet);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (result < 0) {
            av_packet_free(&packet);
            errorText_ = QStringLiteral("%1 stopped: %2").arg(driver_.name, avErrorText(result));
            return std::nullopt;
        }
        if (packet->stream_index != 0) {
            av_packet_free(&packet);
            continue;
        }
        // A camera's time is taken before decoding, so that the work of converting does not shift
        // it.
        const auto taken = testCard ? due : std::chrono::steady_clock::now();
        // frameFromPacket() takes over the packet, with or without a result, so it must not be
        // touched or freed after this call. Without a frame the loop reads the next packet.
        if (std::optional<Frame> frame = frameFromPacket(packet)) {
            frame->captured = taken;
            return frame;
        }
    }
    return std::nullopt;
}

std::optional<Frame> AvDeviceSource::frameFromPacket(AVPacket *packet) {
    if (!bitsReady_) return decodedFrame(packet);
    const int width = format_.width;
    const int height = format_.height;
    // A short packet would make readers of the frame run past its end, so it is dropped.
    if (packet->size < width * 3 * height) {
        av_packet_free(&packet);
        return std::nullopt;
    }
    // The graph packs its rows without gaps. Where a frame's rows need padding, the packet cannot
    // serve as the frame's buffer.
    if (width * 3 != Frame::strideFor(width)) {
        std::optional<Frame> frame = paddedCopy(packet);
        av_packet_free(&packet);
        return frame;
    }
    Frame frame;
    frame.width = width;
    frame.height = height;
    std::shared_ptr<AVPacket> owner = sharedPacket(packet);
    // The pointer shows the pixels but shares ownership of the packet, so the bits live as long as
    // any copy of the frame, even after close().
    frame.bits = std::shared_ptr<const std::uint8_t>(owner, owner->data);
    return frame;
}

std::optional<Frame> AvDeviceSource::paddedCopy(const AVPacket *packet) const {
    Frame frame = allocateFrame(format_.width, format_.height);
    auto *target = const_cast<std::uint8_t *>(frame.bits.get());
    const int rowBytes = format_.width * 3;
    // Source and target rows drift apart by the padding: at 642 pixels row y starts at y * 1926 in
    // the packet, but at y times the stride in the frame.
    for (int y = 0; y < format_.height; ++y)
        std::memcpy(target + y * frame.stride(), packet->data + y * rowBytes,
                    static_cast<size_t>(rowBytes));
    return frame;
}

// One packet in, at most one picture out. A decoder that wants more data first gives nothing, and
// next() goes on reading.
std::optional<Frame> AvDeviceSource::decodedFrame(AVPacket *packet) {
    const int sent = avcodec_send_packet(decoder_, packet);
    // The decoder keeps its own reference to the data it needs, so the packet can go whether it
    // was accepted or not.
    av_packet_free(&packet);
    if (sent < 0 || avcodec_receive_frame(decoder_, decoded_) < 0) return std::nullopt;
    std::optional<Frame> frame = pictureFrame(scaler_, *decoded_);
    av_frame_unref(decoded_);
    if (!frame) return std::nullopt;
    // The picture's size may differ from what the stream announced; format() follows the pictures.
    format_.width = frame->width;
    format_.height = frame->height;
    return frame;
}

std::unique_ptr<FrameSource> makeFrameSource(const CaptureDriver &driver) {
    return std::make_unique<AvDeviceSource>(driver);
}

} // namespace capture
