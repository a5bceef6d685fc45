// Pictures saved as BMP files: what ffmpeg reads back is the picture, at every row padding and
// with the padding zero; a name that is a pipe (or a device) is written into, never replaced by
// a plain file.
#include "platform/capture/DibFile.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A BMP's 14-byte file header and 40-byte info header; 24-bit pixels follow them with no colour
// table between.
constexpr int HeadersBytes = 54;

// A different colour at every pixel.
QImage patterned(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x + y) * 17 % 256));
    return picture;
}

// Scan lines are padded to whole 32-bit words, so only width x 3 bytes of each are taken; the rows
// come out tightly packed, ready to compare with decodedRgb.
QByteArray rgbRows(const QImage &picture) {
    const QImage rows = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < rows.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(rows.constScanLine(y)), rows.width() * 3);
    return bytes;
}

} // namespace

TEST(DibFile, APictureIsSavedAs24BitRowsWithZeroPaddingAtEveryWidth) {
    testing_support::TempFolder folder;
    // Widths 1 to 4 need 1, 2, 3 and 0 padding bytes, which covers every case; 5 and 33 need 1
    // again on longer rows.
    for (const int width : {1, 2, 3, 4, 5, 33}) {
        SCOPED_TRACE(width);
        const QImage picture = patterned(width, 3);
        const QString file = folder.file(QStringLiteral("w%1.bmp").arg(width));
        ASSERT_TRUE(capture::saveDibFile(picture, file));
        EXPECT_EQ(media_probe::decodedRgb(file, width, 3), rgbRows(picture));
        const QByteArray bytes = testing_support::readFile(file);
        // Rounds up to a multiple of 4: width 5 gives 15 bytes, 15 + 3 = 18, and clearing the low
        // two bits leaves 16.
        const int stride = (width * 3 + 3) & ~3;
        ASSERT_EQ(bytes.size(), HeadersBytes + 3 * stride);
        for (int row = 0; row < 3; ++row) {
            const QByteArray padding =
                bytes.mid(HeadersBytes + row * stride + width * 3, stride - width * 3);
            EXPECT_EQ(padding, QByteArray(stride - width * 3, '\0')) << "row " << row;
        }
    }
    EXPECT_FALSE(capture::saveDibFile(QImage(), folder.file("none.bmp")));
    EXPECT_FALSE(QFile::exists(folder.file("none.bmp")));
}

TEST(DibFile, ANameThatIsAPipeIsWrittenIntoAndStaysAPipe) {
    testing_support::TempFolder folder;
    const QString pipe = folder.file("pipe.bmp");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe for writing normally waits for a reader, so the reading end is opened first,
    // without blocking, or the save would hang in this single thread.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(capture::saveDibFile(patterned(4, 2), pipe));
    char taken[256];
    const ssize_t count = ::read(reader, taken, sizeof taken);
    ::close(reader);
    // Four pixels fill 12 bytes with no padding, so 54 + 24 = 78 bytes are expected, well within
    // the buffer.
    EXPECT_EQ(count, HeadersBytes + 2 * 12);
    EXPECT_EQ(QByteArray(taken, 2), "BM");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"pipe.bmp"});
}
