// Pictures a scaler reads lie where their owner put them: a camera's frame may be the buffer
// the driver maps, which ends with its last row. Every picture is read within its buffer, and
// converts to what the same picture gives from a buffer with room to spare: the cameras' frames
// and the movie player's pictures alike.
#include "platform/capture/Frame.h"
#include "platform/media/VideoPicture.h"
#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

struct FrameFreer {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using OwnedFrame = std::unique_ptr<AVFrame, FrameFreer>;

// A picture of noise whose buffer holds its rows packed one after another and nothing more, as
// a camera's mapped buffer does; the buffer ends where a page no one may read begins.
OwnedFrame mappedPicture(AVPixelFormat format, int width, int height,
                         const testing_support::GuardedBuffer &mapped) {
    OwnedFrame frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    std::mt19937 noise(3);
    for (std::uint8_t &byte : mapped.bytes())
        byte = static_cast<std::uint8_t>(noise());
    frame->buf[0] = av_buffer_create(
        mapped.data(), mapped.size(), [](void *, std::uint8_t *) {}, nullptr,
        AV_BUFFER_FLAG_READONLY);
    av_image_fill_arrays(frame->data, frame->linesize, mapped.data(), format, width, height, 1);
    return frame;
}

// The same picture in buffers of FFmpeg's own, with room behind every row.
OwnedFrame roomyCopy(const AVFrame &picture) {
    OwnedFrame frame(av_frame_alloc());
    frame->format = picture.format;
    frame->width = picture.width;
    frame->height = picture.height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    EXPECT_EQ(av_frame_copy(frame.get(), &picture), 0);
    return frame;
}

// The frame's pixels, without the padding that ends its rows.
QByteArray pixelsOf(const capture::Frame &frame) {
    QByteArray pixels;
    for (int row = 0; row < frame.height; ++row)
        pixels.append(reinterpret_cast<const char *>(frame.bits.get()) + row * frame.stride(),
                      frame.width * 3);
    return pixels;
}

} // namespace

TEST(ScalerSources, PicturesThatEndWithTheirBufferAreReadWithinIt) {
    const AVPixelFormat cameraFormats[] = {
        AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24,
        AV_PIX_FMT_NV12,    AV_PIX_FMT_YUV420P, AV_PIX_FMT_GRAY8, AV_PIX_FMT_YUVJ422P};
    // A camera's size, and a small one of an odd width and height.
    const QSize sizes[] = {QSize(320, 240), QSize(37, 21)};
    SwsContext *frameScaler = nullptr;
    SwsContext *pictureScaler = nullptr;
    for (const AVPixelFormat format : cameraFormats) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << " " << size.width()
                                            << "x" << size.height());
            const testing_support::GuardedBuffer mapped(static_cast<std::size_t>(
                av_image_get_buffer_size(format, size.width(), size.height(), 1)));
            const OwnedFrame picture = mappedPicture(format, size.width(), size.height(), mapped);
            const OwnedFrame roomy = roomyCopy(*picture);

            const std::optional<capture::Frame> frame =
                capture::pictureFrame(frameScaler, *picture);
            const std::optional<capture::Frame> expectedFrame =
                capture::pictureFrame(frameScaler, *roomy);
            ASSERT_TRUE(frame && expectedFrame);
            EXPECT_EQ(pixelsOf(*frame), pixelsOf(*expectedFrame));

            const std::optional<QImage> shown = media::rgb32Picture(pictureScaler, *picture);
            const std::optional<QImage> expectedShown = media::rgb32Picture(pictureScaler, *roomy);
            ASSERT_TRUE(shown && expectedShown);
            EXPECT_EQ(*shown, *expectedShown);
        }
    }
    sws_freeContext(frameScaler);
    sws_freeContext(pictureScaler);
}
