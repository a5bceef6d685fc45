// A frame's bottom-up blue-green-red rows become an upright opaque 32-bit picture, whatever
// the width: the fast widening of sixteen pixels a round and the pixels left at a row's end
// must meet without a seam, and no row may read its neighbour's padding.
#include "platform/capture/Frame.h"

#include <gtest/gtest.h>

namespace {

// A different colour at every pixel, so a pixel taken from the wrong place shows.
capture::Frame patterned(int width, int height) {
    capture::Frame frame = capture::allocateFrame(width, height);
    auto *bits = const_cast<std::uint8_t *>(frame.bits.get());
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < frame.stride(); ++x)
            bits[row * frame.stride() + x] = std::uint8_t(x < width * 3 ? row * 31 + x * 7 : 0xAB);
    return frame;
}

// The colour of the pixel at x of the picture's row y, read straight from the frame's bytes.
QRgb expectedPixel(const capture::Frame &frame, int x, int y) {
    const std::uint8_t *pixel = frame.bits.get() + (frame.height - 1 - y) * frame.stride() + x * 3;
    return qRgb(pixel[2], pixel[1], pixel[0]);
}

} // namespace

TEST(Frame, PictureIsUprightOpaqueAndExactAtEveryWidth) {
    const int widths[] = {1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 47, 64, 101, 640};
    for (const int width : widths) {
        SCOPED_TRACE(width);
        const capture::Frame frame = patterned(width, 3);
        const QImage picture = capture::frameImage(frame);
        ASSERT_EQ(picture.size(), QSize(width, 3));
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        int wrong = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                // Format_RGB32 promises 0xFF in the unused byte; pixel() would not show it.
                wrong += reinterpret_cast<const QRgb *>(picture.constScanLine(y))[x] !=
                         expectedPixel(frame, x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Frame, AnEmptyFrameGivesNoPicture) {
    EXPECT_TRUE(capture::frameImage(capture::Frame{}).isNull());
}
