// Pictures of every width written by FFmpeg's scaler stay inside their buffers and keep every
// pixel: through the movie player's and the animation clips' pictures, the movie tools' bitmaps
// and the cameras' frames. The tests run with glibc's checking allocator, which aborts when the
// bytes behind a buffer were written.
#include "platform/animation/ClipDecoder.h"
#include "platform/avi/AviInput.h"
#include "platform/capture/Frame.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/VideoPicture.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// Checks that pictures converted by FFmpeg's scaler are complete at widths that do not suit its
// block sizes. The first test makes YUV frames in memory and compares the player's and the
// camera's conversions with one done into a buffer with ample room. The second writes a short
// movie for each size and reads it three ways: as a player picture, as an AVI bitmap and as an
// animation clip. Comparisons cover the visible bytes of each row and allow a small difference in
// colour, while sizes must match exactly.
struct Size {
    int width;
    int height;
};

// Widths 1 to 64, then sizes real movies and cameras have.
std::vector<Size> pictureSizes() {
    std::vector<Size> sizes;
    for (int width = 1; width <= 64; ++width)
        sizes.push_back({width, 10});
    // None of these widths is a multiple of 16, so the last block of each row is a partial one, as
    // with the small widths.
    for (Size real : {Size{318, 240}, Size{174, 144}, Size{350, 200}, Size{639, 48}})
        sizes.push_back(real);
    return sizes;
}

struct FrameFreer {
    // av_frame_free takes the address of a pointer and sets it to null. Here that is the
    // parameter's own copy, which is enough, as the unique_ptr is done with it.
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
using OwnedFrame = std::unique_ptr<AVFrame, FrameFreer>;

// A 4:2:0 picture whose brightness changes along both axes and whose colour changes across;
// the decoder's padding right of each row is white, so a row written over by its neighbour's
// overrun shows.
OwnedFrame yuvPicture(Size size) {
    OwnedFrame frame(av_frame_alloc());
    // Width, height and format have to be set before av_frame_get_buffer, which works out the
    // planes from them. The alignment of 0 leaves the choice to FFmpeg, so a row may be longer
    // than the picture is wide.
    frame->width = size.width;
    frame->height = size.height;
    frame->format = AV_PIX_FMT_YUV420P;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    // The loop runs to linesize and not to the width, so the padding is filled too. Brightness
    // inside the picture stays between 16 and 215, below the 235 of the padding: at x = 30, y = 0
    // it is 16 + 210 % 200 = 26.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < frame->linesize[0]; ++x)
            frame->data[0][y * frame->linesize[0] + x] =
                x < size.width ? static_cast<std::uint8_t>(16 + (x * 7 + y * 11) % 200) : 235;
    // The colour planes have half the rows, rounded up: 5 for a height of 10. Their values run
    // from 60 to 189 and from 81 to 200, changing in opposite directions, so that swapped planes
    // would show.
    for (int plane = 1; plane <= 2; ++plane)
        for (int y = 0; y < (size.height + 1) / 2; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    static_cast<std::uint8_t>(plane == 1 ? 60 + x * 9 % 130 : 200 - x * 5 % 120);
    return frame;
}

// The same conversion into a buffer with rooms to spare, top-down.
std::vector<std::uint8_t> roomyConversion(const AVFrame &frame, AVPixelFormat format, int flags,
                                          int stride) {
    SwsContext *scaler =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                       frame.width, frame.height, format, flags, nullptr, nullptr, nullptr);
    // Two rows more than the picture needs. The stride of 4096 that the test passes also leaves
    // room at the right, as the widest row, 639 pixels of 4 bytes, takes 2556.
    std::vector<std::uint8_t> bits(static_cast<size_t>(stride) * (frame.height + 2));
    // RGB32 and BGR24 are packed formats, so only the first plane and stride are used.
    std::uint8_t *planes[4] = {bits.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    return bits;
}

int largestDifference(const std::uint8_t *a, const std::uint8_t *b, int bytes) {
    int largest = 0;
    for (int i = 0; i < bytes; ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace

TEST(ScalerDestinations, PicturesOfEveryWidthKeepEveryPixelInsideTheirBuffers) {
    constexpr int RoomyStride = 4096;
    // Both contexts start as null and are carried from size to size, so each conversion after the
    // first meets what the previous size left. The test owns them and frees them after the loop.
    SwsContext *pictureScaler = nullptr;
    SwsContext *frameScaler = nullptr;
    for (Size size : pictureSizes()) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const OwnedFrame source = yuvPicture(size);

        const std::optional<QImage> picture = media::rgb32Picture(pictureScaler, *source);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->size(), QSize(size.width, size.height));
        const auto rgb = roomyConversion(*source, AV_PIX_FMT_RGB32, SWS_BILINEAR, RoomyStride);
        int largest = 0;
        // Rows are compared one at a time because the two buffers have different strides. Only
        // width * 4 bytes count, so padding is left out.
        for (int y = 0; y < size.height; ++y)
            largest =
                std::max(largest, largestDifference(picture->constScanLine(y),
                                                    rgb.data() + y * RoomyStride, size.width * 4));
        EXPECT_LE(largest, 2) << "picture";

        const std::optional<capture::Frame> frame = capture::pictureFrame(frameScaler, *source);
        ASSERT_TRUE(frame && frame->isValid());
        // The flags differ from those above because each reference follows its own path: bilinear
        // for the player's picture, nearest point for the camera's frame.
        const auto bgr = roomyConversion(*source, AV_PIX_FMT_BGR24, SWS_POINT, RoomyStride);
        largest = 0;
        // For a height of 10, the picture's row 0 is the frame's row 9.
        for (int y = 0; y < size.height; ++y) // the frame keeps its rows bottom-up
            largest =
                std::max(largest, largestDifference(frame->bits.get() +
                                                        (size.height - 1 - y) * frame->stride(),
                                                    bgr.data() + y * RoomyStride, size.width * 3));
        EXPECT_LE(largest, 2) << "camera frame";
    }
    sws_freeContext(pictureScaler);
    sws_freeContext(frameScaler);
}

TEST(ScalerDestinations, MotionJpegMoviesOfEveryWidthReadWhole) {
    testing_support::TempFolder folder;
    for (Size size : pictureSizes()) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        // No width occurs twice in pictureSizes(), so each movie gets its own file.
        const QString path = folder.file(QStringLiteral("w%1.avi").arg(size.width));
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                      QStringLiteral("testsrc=size=%1x%2:rate=5").arg(size.width).arg(size.height),
                      "-frames:v", "2", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p", path});
        ASSERT_TRUE(ffmpeg.waitForFinished(30000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

        media::MovieDecoder movie;
        ASSERT_TRUE(movie.open(path)) << movie.errorText().toStdString();
        // The second of the two frames, numbered from 0. The AVI reader below is asked for the
        // same one, so the pictures can be compared.
        const std::optional<QImage> shown = movie.frameAt(1);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->size(), QSize(size.width, size.height));

        avi::AviInput input;
        ASSERT_EQ(input.open(path), avi::AVIERR_OK);
        avi::FrameReader reader(input, input.streamIndex(avi::streamtypeVIDEO, 0), size.width,
                                size.height);
        const std::uint8_t *dib = reader.frame(1);
        ASSERT_TRUE(dib);
        const int stride = capture::Frame::strideFor(size.width);
        // A bitmap here is a 40-byte header followed by the rows. With rows padded to four bytes,
        // 5 pixels take 16 bytes, so 10 rows and the header make 200.
        ASSERT_EQ(reader.frameBytes(), static_cast<size_t>(40 + stride * size.height));
        int largest = 0;
        for (int y = 0; y < size.height; ++y) {
            // The bitmap is stored bottom-up too, so the row is counted from the end, after the
            // header.
            const std::uint8_t *row = dib + 40 + (size.height - 1 - y) * stride;
            for (int x = 0; x < size.width; ++x) {
                const QRgb pixel = shown->pixel(x, y);
                // Bitmap pixels lie in the order blue, green, red. All three are held against the
                // player's picture, and the largest difference of the whole picture is kept.
                largest = std::max({largest, std::abs(row[x * 3] - qBlue(pixel)),
                                    std::abs(row[x * 3 + 1] - qGreen(pixel)),
                                    std::abs(row[x * 3 + 2] - qRed(pixel))});
            }
        }
        // Neither side is an exact reference here: two separate reading paths are held against
        // each other, and the bound is wider than the 2 of the test above.
        EXPECT_LE(largest, 12) << "bitmap against the player's picture";

        const std::optional<animation::Clip> clip = animation::decodeClip(path);
        ASSERT_TRUE(clip);
        // ffmpeg was told to write two frames, and the count is asserted before the first one is
        // used. For the clip only the number and the size of its pictures are checked, not their
        // colours.
        ASSERT_EQ(clip->frames.size(), 2u);
        EXPECT_EQ(clip->frames[0].size(), QSize(size.width, size.height));
    }
}
