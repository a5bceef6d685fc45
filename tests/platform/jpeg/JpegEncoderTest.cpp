// The encoder against libjpeg-turbo's own cjpeg and djpeg: the same picture at the same
// quality decodes to the same pixels, whichever way its rows are stored.
#include "platform/jpeg/JpegEncoder.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using testing_support::readFile;
using testing_support::TempFolder;

namespace {

// The picture's rows as BGR (or BGR and a junk byte) with the given stride, top-down or
// bottom-up.
std::vector<uint8_t> bgrBytes(const QImage &picture, int stride, jpeg::RowOrder rows,
                              jpeg::PixelLayout layout = jpeg::PixelLayout::Bgr) {
    // The stride must hold at least this many bytes for each pixel of a row, or the writes below
    // run into the next row.
    const int pixelBytes = layout == jpeg::PixelLayout::Bgrx ? 4 : 3;
    // The filling 0xEE stays in the row padding and in the fourth byte of Bgrx pixels. An encoder
    // that took either for colour would give other pixels than cjpeg does.
    std::vector<uint8_t> bytes(std::size_t(stride) * picture.height(), 0xEE);
    for (int y = 0; y < picture.height(); ++y) {
        // Only the place in memory changes with the order: for a picture 3 rows high stored
        // bottom-up, y = 0 goes to row 2, which at a stride of 20 starts at byte 40.
        const int row = rows == jpeg::RowOrder::TopDown ? y : picture.height() - 1 - y;
        uint8_t *out = bytes.data() + std::size_t(row) * stride;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            out[pixelBytes * x] = uint8_t(qBlue(pixel));
            out[pixelBytes * x + 1] = uint8_t(qGreen(pixel));
            out[pixelBytes * x + 2] = uint8_t(qRed(pixel));
        }
    }
    return bytes;
}

} // namespace

TEST(JpegEncoder, MatchesCjpegAtTheSameQualityForBothRowOrdersAndLayouts) {
    TempFolder folder;
    struct Row {
        int width, height, stride, quality;
    };
    // The strides fit both layouts: 5 pixels at a stride of 20 fill the row as Bgrx and leave 5
    // bytes of padding as Bgr, and 400 leaves padding for both. 641 x 17 is one pixel past a
    // multiple of 16 each way, so the last blocks are mostly filled in by the encoder. Qualities 1
    // and 100 are the ends of the range.
    const Row rows[] = {{1, 1, 4, 90}, {5, 3, 20, 37}, {641, 17, 2564, 100}, {64, 48, 400, 1}};
    // One encoder for every picture, as the programs keep one.
    jpeg::Encoder encoder;
    // A constructor cannot return a status, so a failed set-up is asked for here, before the first
    // picture.
    ASSERT_EQ(encoder.initStatus(), jpeg::Ok);
    for (const Row &row : rows) {
        const QImage picture = image_tools::patternImage(row.width, row.height);
        // One reference serves all four combinations of layout and row order, since these change
        // how the pixels are stored and not the picture.
        const QByteArray reference =
            image_tools::cjpegReference(picture, row.quality, folder.path());
        for (jpeg::PixelLayout layout : {jpeg::PixelLayout::Bgr, jpeg::PixelLayout::Bgrx}) {
            for (jpeg::RowOrder order : {jpeg::RowOrder::TopDown, jpeg::RowOrder::BottomUp}) {
                SCOPED_TRACE(testing::Message()
                             << row.width << " layout " << int(layout) << " order " << int(order));
                const auto bytes = bgrBytes(picture, row.stride, order, layout);
                const QString path = folder.file("ours.jpg");
                ASSERT_EQ(encoder.writeFile(
                              {bytes.data(), row.width, row.height, row.stride, order, layout},
                              row.quality, path.toStdString()),
                          jpeg::Ok)
                    << encoder.lastError();
                EXPECT_EQ(image_tools::probeStream(path),
                          QString("mjpeg %1 %2").arg(row.width).arg(row.height));
                // The decoded pixels are compared rather than the files, so the two encoders may
                // differ in their headers.
                EXPECT_EQ(image_tools::djpeg(path), reference);
            }
        }
    }
}

TEST(JpegEncoder, RefusesWhatItCannotEncodeOrWrite) {
    // 192 bytes are exactly 8 rows of 8 three-byte pixels at a stride of 24. The refusals below
    // each change one thing in this valid picture.
    const std::vector<uint8_t> bytes(64 * 3, 0);
    jpeg::Encoder encoder;
    const jpeg::BgrPicture picture{bytes.data(), 8, 8, 24, jpeg::RowOrder::TopDown};
    // 0 and 101 are the nearest values outside the range of 1 to 100.
    EXPECT_EQ(encoder.encode(picture, 0), jpeg::BadPicture);
    EXPECT_EQ(encoder.encode(picture, 101), jpeg::BadPicture);
    // A row needs 8 * 3 = 24 bytes, so a stride of 23 is one too few.
    EXPECT_EQ(encoder.encode({bytes.data(), 8, 8, 23, jpeg::RowOrder::TopDown}, 50),
              jpeg::BadPicture);
    EXPECT_EQ(encoder.encode({nullptr, 8, 8, 24, jpeg::RowOrder::TopDown}, 50), jpeg::BadPicture);
    EXPECT_EQ(encoder.encode({bytes.data(), 0, 8, 24, jpeg::RowOrder::TopDown}, 50),
              jpeg::BadPicture);

    TempFolder folder;
    // The picture and quality are good here. Only the folder is absent, so the status must be
    // WriteFailed and not BadPicture.
    EXPECT_EQ(encoder.writeFile(picture, 50, folder.file("no/such/folder.jpg").toStdString()),
              jpeg::WriteFailed);
    EXPECT_FALSE(encoder.lastError().empty());

    // The same encoder goes on working after a failure, and its output is a whole JPEG.
    ASSERT_EQ(encoder.encode(picture, 50), jpeg::Ok);
    const auto jpegBytes = encoder.compressed();
    // Checked before the indexing below, where size() - 2 would wrap round on an empty result.
    ASSERT_GT(jpegBytes.size(), 4u);
    EXPECT_EQ(jpegBytes[0], 0xFF);
    EXPECT_EQ(jpegBytes[1], 0xD8);
    EXPECT_EQ(jpegBytes[jpegBytes.size() - 2], 0xFF);
    EXPECT_EQ(jpegBytes[jpegBytes.size() - 1], 0xD9);
}

TEST(JpegEncoder, ReplacesALongerFileWhole) {
    TempFolder folder;
    const QString path = folder.file("still.jpg");
    // The old file is 1 MiB, far longer than a 32 x 16 JPEG. If it were written over in place
    // without being cut, its tail of x would remain and the comparison would fail.
    testing_support::writeFile(path, QByteArray(1 << 20, 'x'));
    const QImage picture = image_tools::patternImage(32, 16);
    const auto bytes = bgrBytes(picture, 96, jpeg::RowOrder::TopDown);
    jpeg::Encoder encoder;
    ASSERT_EQ(encoder.writeFile({bytes.data(), 32, 16, 96, jpeg::RowOrder::TopDown}, 80,
                                path.toStdString()),
              jpeg::Ok);
    // After writeFile the encoder still holds the bytes it wrote, so the file can be compared with
    // them exactly.
    const auto compressed = encoder.compressed();
    EXPECT_EQ(readFile(path), QByteArray(reinterpret_cast<const char *>(compressed.data()),
                                         qsizetype(compressed.size())));
}

// A disk that fills during the write: the file keeps what it held before (or stays absent),
// never a short or empty JPEG, and nothing else is left in the folder.
TEST(JpegEncoder, AFullDiskLeavesTheFileAsItWas) {
    const QImage picture = image_tools::patternImage(320, 240);
    const auto bytes = bgrBytes(picture, 960, jpeg::RowOrder::TopDown);
    for (const QByteArray &before : {QByteArray(), QByteArray("the old picture")}) {
        SCOPED_TRACE(before.isEmpty() ? "no file before" : "a file before");
        // Each pass gets a fresh disk of 1 MiB, so the file of one case cannot be there in the
        // other.
        disk_limits::SmallDisk disk(1 << 20);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const QString path = disk.file("still.jpg");
        // The old file has to be written before fillAll, while there is still room for it.
        if (!before.isEmpty()) testing_support::writeFile(path, before);
        disk.fillAll();
        jpeg::Encoder encoder;
        EXPECT_EQ(encoder.writeFile({bytes.data(), 320, 240, 960, jpeg::RowOrder::TopDown}, 100,
                                    path.toStdString()),
                  jpeg::WriteFailed);
        EXPECT_FALSE(encoder.lastError().empty());
        // An empty "before" stands for no file at all: the failed write must not create one.
        EXPECT_EQ(QFileInfo::exists(path), !before.isEmpty());
        if (!before.isEmpty()) {
            EXPECT_EQ(readFile(path), before);
        }
        // QDir sorts by name unless told otherwise, so "filler" comes before "still.jpg". A
        // further name in the list would be something the failed write left behind.
        const QStringList left = QDir(QFileInfo(path).path()).entryList(QDir::Files);
        EXPECT_EQ(left,
                  before.isEmpty() ? QStringList{"filler"} : QStringList({"filler", "still.jpg"}));
    }
}

// Pixels that end where a page no one may read begins (a camera's mapped buffer, a screen
// grab's shared memory) are read within their bytes, and encode as the same pixels do
// anywhere else.
TEST(JpegEncoder, ReadsThePictureWithinItsBytes) {
    jpeg::Encoder encoder;
    // 320 x 240 divides into whole blocks of 16, while 37 x 21 leaves partial ones at the right
    // and the bottom, where reading a full block would go past the row or the buffer.
    for (const QSize size : {QSize(320, 240), QSize(37, 21)}) {
        const QImage picture = image_tools::patternImage(size.width(), size.height());
        for (jpeg::PixelLayout layout : {jpeg::PixelLayout::Bgr, jpeg::PixelLayout::Bgrx}) {
            for (jpeg::RowOrder order : {jpeg::RowOrder::TopDown, jpeg::RowOrder::BottomUp}) {
                SCOPED_TRACE(testing::Message() << size.width() << " layout " << int(layout)
                                                << " order " << int(order));
                // Rows packed one after another, the last one ending the buffer.
                const int stride = size.width() * (layout == jpeg::PixelLayout::Bgrx ? 4 : 3);
                const auto bytes = bgrBytes(picture, stride, order, layout);
                const testing_support::GuardedBuffer mapped(bytes);
                // The ordinary buffer is encoded first to give the expected bytes for the guarded
                // one.
                ASSERT_EQ(
                    encoder.encode(
                        {bytes.data(), size.width(), size.height(), stride, order, layout}, 75),
                    jpeg::Ok);
                // Copied out because the next encode replaces what compressed() shows.
                const std::vector<uint8_t> expected(encoder.compressed().begin(),
                                                    encoder.compressed().end());
                ASSERT_EQ(
                    encoder.encode(
                        {mapped.data(), size.width(), size.height(), stride, order, layout}, 75),
                    jpeg::Ok);
                // A read past the end would stop the program at the guarded page; this comparison
                // adds that the last pixels were not left out or changed to avoid it.
                EXPECT_TRUE(std::ranges::equal(encoder.compressed(), expected));
            }
        }
    }
}
