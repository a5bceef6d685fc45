// The DIB section's byte layout, blits, resampling and clipboard, checked through real BMP
// files that ffmpeg decodes.
#include "common/dibsection/cDIBSection.h"
#include "common/dib/cDib.h"
#include "platform/basic/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using image_tools::patternImage;

namespace {

// The pixel at picture row y (top = 0), read straight from the bottom-up bytes.
QRgb sectionPixel(const cDIBSection &section, int x, int y) {
    // Memory rows run from the picture's last row to its first. In a 5 x 3 section with 16-byte
    // rows, picture row 0 is memory row 2 at byte 32, and x = 2 adds 6 more.
    const uint8_t *p = section.DIBSectionBitsPtr() +
                       std::size_t(section.Height() - 1 - y) * section.BytesPerScanLine() + 3 * x;
    // The bytes lie blue, green, red, so red is taken from index 2.
    return qRgb(p[2], p[1], p[0]);
}

// Builds a packed DIB, the 40-byte header followed directly by the bits, and lets cDib turn it
// into a file. The section must hold bits. A failed ASSERT here ends only this helper, and the
// calling test runs on.
void writeSectionAsBmp(const cDIBSection &section, const QString &path) {
    std::vector<uint8_t> packed(40 + section.BitmapInfoHeader().biSizeImage);
    std::memcpy(packed.data(), &section.BitmapInfoHeader(), 40);
    std::memcpy(packed.data() + 40, section.DIBSectionBitsPtr(),
                section.BitmapInfoHeader().biSizeImage);
    cDib dib;
    ASSERT_TRUE(dib.CreateFromPackedDIBPointer(packed.data(), packed.size()));
    ASSERT_TRUE(dib.WriteToFile(path));
}

// QImage's comparison fails when the pixel formats differ, so pictures are brought to one format
// before they are compared.
QImage asRgb888(const QImage &image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

TEST(cDIBSection, StartsEmptyAndKeepsItsSizeAfterClearUp) {
    cDIBSection section;
    EXPECT_EQ(section.Width(), 0);
    EXPECT_EQ(section.Height(), 0);
    EXPECT_EQ(section.hdc(), nullptr);
    EXPECT_EQ(section.hDib(), nullptr);
    EXPECT_EQ(section.DIBSectionBitsPtr(), nullptr);

    ASSERT_TRUE(section.Create(5, 3));
    // 5 pixels take 15 bytes, which round up to a 16-byte row; 3 such rows make the 48 bytes of
    // biSizeImage.
    EXPECT_EQ(section.BytesPerScanLine(), 16);
    EXPECT_EQ(section.BitmapInfoHeader().biSizeImage, 48u);
    EXPECT_EQ(section.BitmapInfoHeader().biBitCount, 24);
    EXPECT_NE(section.hdc(), nullptr);
    EXPECT_NE(section.hDib(), nullptr);

    // ClearUp lets go of the painter and the bitmap but leaves the numbers, so a width and height
    // above zero do not prove that a bitmap is held.
    section.ClearUp();
    EXPECT_EQ(section.hdc(), nullptr);
    EXPECT_EQ(section.hDib(), nullptr);
    EXPECT_EQ(section.Width(), 5);
    EXPECT_EQ(section.Height(), 3);
}

TEST(cDIBSection, RefusedSizesAndOverflow) {
    cDIBSection section;
    // A refused size is still stored: Width and Height report 0 and 7 although no bitmap was made.
    EXPECT_FALSE(section.Create(0, 7));
    EXPECT_EQ(section.Width(), 0);
    EXPECT_EQ(section.Height(), 7);
    EXPECT_EQ(section.hDib(), nullptr);
    EXPECT_FALSE(section.Create(4, -2));
    // An impossible size returns false, but one whose arithmetic overflows throws. Here 3 x
    // 2147483647 does not fit in 32 bits. In the next call the stride of 120000 fits, but 120000 x
    // 40000 = 4800000000 does not.
    EXPECT_THROW(section.Create(0x7fffffff, 1), basic::RuntimeError); // 3 x width + 3
    EXPECT_THROW(section.Create(40000, 40000), basic::RuntimeError);  // stride x height

    // CreateFromPicture is not checked through a result here, so the absent bitmap is what shows
    // that a null picture was refused.
    section.CreateFromPicture(QImage());
    EXPECT_EQ(section.hDib(), nullptr);
}

TEST(cDIBSection, CreateDIBOnAHeldSectionLeavesNothingOverItsOldPixels) {
    struct Row {
        int32_t width, height;
        bool made;
    };
    // The 4 x 4 section held first has 12-byte rows, 48 bytes in all, the same total as the 8 x 2
    // one that replaces it. The other two rows are refused, one for its zero width and one for its
    // negative height.
    for (const Row &row : {Row{8, 2, true}, Row{0, 3, false}, Row{6, -2, false}}) {
        SCOPED_TRACE(row.width * 100 + row.height);
        cDIBSection section;
        ASSERT_TRUE(section.Create(4, 4));
        EXPECT_EQ(section.CreateDIB(row.width, row.height), row.made);
        EXPECT_EQ(section.Width(), row.width);
        EXPECT_EQ(section.Height(), row.height);
        // CreateDIB by itself makes no painter or bitmap handle. The old ones must be gone even
        // when the new size is refused, since they belong to pixels that the section no longer
        // describes.
        EXPECT_EQ(section.hdc(), nullptr);
        EXPECT_EQ(section.hDib(), nullptr);
        EXPECT_TRUE(section.toImage().isNull());
        EXPECT_EQ(section.DIBSectionBitsPtr() != nullptr, row.made);
        // Neither call has a bitmap handle to work with, and in the refused rows there are no bits
        // either. Both must return quietly, and the target must stay white.
        section.RandomiseBits(RandomColours::Gray);
        QImage target(10, 10, QImage::Format_RGB32);
        target.fill(Qt::white);
        section.PaintPicture(target, 0, 0);
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
        // Fills the new buffer to its last byte, so that a memory checker would report bits that
        // are shorter than the new size needs.
        if (row.made) std::memset(section.DIBSectionBitsPtr(), 0x5A, 48); // 24-byte rows, 2 of them
    }
}

TEST(cDIBSection, RowsAreBottomUpBgrAndPaddedForEveryWidth) {
    testing_support::TempFolder folder;
    // These widths cover every padding length: 1 pixel needs 1 byte, 2 need 2, 3 need 3, 4 need
    // none, and 5 and 641 need 1 each.
    for (int width : {1, 2, 3, 4, 5, 641}) {
        SCOPED_TRACE(width);
        const QImage picture = patternImage(width, 5);
        cDIBSection section;
        section.CreateFromPicture(picture);
        ASSERT_EQ(section.Width(), width);
        // Integer division rounds the row up to a multiple of 4: for width 5, (15 + 3) / 4 * 4 =
        // 16.
        ASSERT_EQ(section.BytesPerScanLine(), (3 * width + 3) / 4 * 4);

        // The first bytes in memory are the bottom row's first pixel, blue first.
        const uint8_t *bits = section.DIBSectionBitsPtr();
        const QRgb bottomLeft = picture.pixel(0, 4);
        EXPECT_EQ(bits[0], qBlue(bottomLeft));
        EXPECT_EQ(bits[1], qGreen(bottomLeft));
        EXPECT_EQ(bits[2], qRed(bottomLeft));
        for (int row = 0; row < 5; ++row)
            for (int pad = 3 * width; pad < section.BytesPerScanLine(); ++pad)
                EXPECT_EQ(bits[row * section.BytesPerScanLine() + pad], 0);

        // A decoder that shares no code with the section reads the file back, so a mistake in row
        // order, channel order or padding cannot cancel itself out.
        const QString path = folder.file(QString("w%1.bmp").arg(width));
        writeSectionAsBmp(section, path);
        EXPECT_EQ(image_tools::decodeWithFfmpeg(path), asRgb888(picture));
    }
}

TEST(cDIBSection, PaintsThroughItsPainterTheRightWayUp) {
    cDIBSection section;
    ASSERT_TRUE(section.Create(6, 4));
    // Fills two pixels of the top row. The black pixel at (2, 0) shows where the rectangle ends,
    // and the one at (0, 3) would be red if the painter worked upside down. Both also show that a
    // new section starts black.
    section.hdc()->fillRect(QRect(0, 0, 2, 1), QColor(255, 0, 0));
    EXPECT_EQ(sectionPixel(section, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(sectionPixel(section, 1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(sectionPixel(section, 2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(sectionPixel(section, 0, 3), qRgb(0, 0, 0));
}

TEST(cDIBSection, BlitsToAndFromPicturesWithOffsets) {
    const QImage picture = patternImage(9, 7);
    cDIBSection section;
    ASSERT_TRUE(section.Create(4, 3));
    section.LoadPictureBlt(picture, 2, 3); // the section's own size from (2, 3)
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(sectionPixel(section, x, y), picture.pixel(x + 2, y + 3));

    QImage destination(10, 10, QImage::Format_RGB32);
    destination.fill(Qt::white);
    // Paints at (5, 6), 2 pixels wide, from section column 1 and row 0. The height of -1 stands
    // for the section's own height, so 3 rows are painted.
    section.PaintPicture(destination, 5, 6, 2, -1, 1, 0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 5 && x < 7 && y >= 6 && y < 9;
            // Both offsets add up: destination (5, 6) shows section (1, 0), which was loaded from
            // picture (3, 3).
            const QRgb expected =
                inside ? picture.pixel(x - 5 + 1 + 2, y - 6 + 3) : qRgb(255, 255, 255);
            EXPECT_EQ(destination.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(cDIBSection, ResampleCopiesSameSizeAndBlendsBilinearly) {
    const QImage picture = patternImage(3, 2);
    cDIBSection source;
    source.CreateFromPicture(picture);

    // Resample takes the height before the width, so (2, 3) is the size the 3 x 2 source already
    // has and its bytes are copied unblended.
    const auto same = source.Resample(2, 3);
    ASSERT_TRUE(same);
    // Twelve bytes are one memory row: 9 of pixels and 3 of padding.
    EXPECT_EQ(std::memcmp(same->DIBSectionBitsPtr(), source.DIBSectionBitsPtr(), 12), 0);

    const auto larger = source.Resample(4, 6); // height first
    ASSERT_TRUE(larger);
    ASSERT_EQ(larger->Width(), 6);
    ASSERT_EQ(larger->Height(), 4);
    // Target pixel (5, memory row 3): source columns 1 and 2, memory rows 0 and 1.
    const float xR = 5.0F * (2.0F / 6.0F) - 1.0F;
    // Each axis is scaled by (source size - 1) / target size. Memory row 3 gives 3 x 1/4 = 0.75,
    // and column 5 gives 5 x 2/6 = 1.67, which is column 1 with a fraction of 0.67.
    const float yR = 0.75F;
    const uint8_t *s = source.DIBSectionBitsPtr();
    const int stride = source.BytesPerScanLine();
    // Pixel 5 starts 15 bytes into its row.
    const uint8_t *t = larger->DIBSectionBitsPtr() + 3 * larger->BytesPerScanLine() + 15;
    for (int channel = 0; channel < 3; ++channel) {
        // The vertical blend of each column is rounded to a whole number before the horizontal
        // blend uses it. Blending all four pixels in one step could differ by one.
        const auto vertical = [&](int column) {
            return std::lrintf((1 - yR) * s[3 * column + channel] +
                               yR * s[stride + 3 * column + channel]);
        };
        const long expected = std::lrintf((1 - xR) * vertical(1) + xR * vertical(2));
        EXPECT_EQ(t[channel], expected) << "channel " << channel;
    }
    EXPECT_EQ(source.Width(), 3); // the source is left as it was
}

TEST(cDIBSection, ResampleOfAOnePixelSourceStaysInside) {
    // With a single column or row there is no neighbour to blend with, and reading one would leave
    // the buffer. As the source is one flat colour, any stray byte would show in the result.
    for (QSize size : {QSize(1, 5), QSize(5, 1), QSize(1, 1)}) {
        SCOPED_TRACE(size.width() * 10 + size.height());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(10, 120, 230));
        cDIBSection source;
        source.CreateFromPicture(picture);
        const auto scaled = source.Resample(7, 9);
        ASSERT_TRUE(scaled);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(sectionPixel(*scaled, x, y), qRgb(10, 120, 230));
    }
    // A section without pixels, asked for a height of zero, gives an empty result.
    cDIBSection empty;
    EXPECT_FALSE(empty.Resample(0, 3));
}

TEST(cDIBSection, RandomiseBitsKeepsToPixelsAndItsColours) {
    cDIBSection section;
    ASSERT_TRUE(section.Create(5, 4)); // 15 pixel bytes and 1 padding byte a row
    const int stride = section.BytesPerScanLine();
    for (RandomColours colours : {RandomColours::Coloured, RandomColours::Gray}) {
        uint8_t *bits = section.DIBSectionBitsPtr();
        // Marks the one padding byte of each row before each colour mode, so that a fill running
        // over the whole stride is noticed.
        for (int row = 0; row < 4; ++row)
            bits[row * stride + 15] = 0xAB;
        section.RandomiseBits(colours);
        // Counts pixels whose red byte differs from the first pixel's. Red is used because the
        // coloured mode leaves blue at 0. A count of zero would mean that the fill wrote one
        // constant colour.
        int distinct = 0;
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(bits[row * stride + 15], 0xAB);
            for (int x = 0; x < 5; ++x) {
                const uint8_t *p = bits + row * stride + 3 * x;
                if (colours == RandomColours::Coloured) {
                    EXPECT_EQ(p[0], 0);
                } else {
                    EXPECT_EQ(p[0], p[1]);
                    EXPECT_EQ(p[1], p[2]);
                }
                distinct += p[2] != bits[2];
            }
        }
        EXPECT_GT(distinct, 0);
    }
}

TEST(cDIBSection, CopiesABitmapToTheClipboardButRefusesADib) {
    const QImage picture = patternImage(5, 3);
    cDIBSection section;
    section.CreateFromPicture(picture);
    clipboard::clear(clipboard::Target::Both);

    // One copy must fill both the desktop clipboard and the frame slot.
    ASSERT_TRUE(section.CopyToClipboard(ClipboardFormat::Bitmap));
    EXPECT_EQ(asRgb888(clipboard::frame(clipboard::Target::Desktop)), asRgb888(picture));
    EXPECT_EQ(asRgb888(clipboard::frame(clipboard::Target::FrameSlot)), asRgb888(picture));

    // Empties both targets again, or the bitmap from the first copy would hide whether the refused
    // copy left anything behind.
    clipboard::clear(clipboard::Target::Both);
    ui::DialogSeam::clear();
    // The answer is queued beforehand because the refusal shows its message box inside the call
    // below.
    ui::DialogSeam::push(ui::vbOK);
    EXPECT_FALSE(section.CopyToClipboard(ClipboardFormat::Dib));
    ASSERT_TRUE(ui::DialogSeam::lastShown());
    EXPECT_EQ(ui::DialogSeam::lastShown()->text,
              "I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!");
    EXPECT_FALSE(clipboard::hasFrame(clipboard::Target::Both));
}
