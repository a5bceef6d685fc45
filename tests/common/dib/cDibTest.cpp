// BMP files in and out of cDib, checked against files ffmpeg writes and reads.
#include "common/dib/cDib.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileDevice>
#include <cstring>
#include <gtest/gtest.h>

using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// The template argument sets how many bytes are written, so callers name it to match the field.
// The value is copied in the host's byte order, which matches BMP only on a little-endian machine,
// and memcpy copes with unaligned offsets such as 10. Nothing checks that the field lies inside
// the array.
template <typename T> void put(QByteArray &bytes, int offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A packed 24-bit DIB: the information header directly followed by bottom-up padded rows.
QByteArray packedDib24(int width, int height) {
    // Rows are rounded up to four bytes: width 4 gives 12 bytes as it is, while width 5 gives 15
    // and is padded to 16.
    const int stride = (3 * width + 3) & ~3;
    // Fields not set below stay zero, which for the compression field means uncompressed and for
    // the colour count means no table.
    QByteArray bytes(40 + stride * height, '\0');
    put<uint32_t>(bytes, 0, 40);
    put<int32_t>(bytes, 4, width);
    // A positive height marks the rows as bottom-up.
    put<int32_t>(bytes, 8, height);
    put<uint16_t>(bytes, 12, 1);
    put<uint16_t>(bytes, 14, 24);
    put<uint32_t>(bytes, 20, uint32_t(stride * height));
    // Seven shares no factor with 256, so 256 neighbouring bytes all differ and bits copied from a
    // slightly wrong offset fail the comparison.
    for (int i = 40; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    return bytes;
}

// The pointer holds only while the array lives unchanged.
const uint8_t *bytesOf(const QByteArray &bytes) {
    return reinterpret_cast<const uint8_t *>(bytes.constData());
}

} // namespace

TEST(cDib, ReadsWhatFfmpegWritesInEveryLayout) {
    struct Row {
        const char *pixelFormat;
        int width, height, bitCount, sizeBitmapInfo;
    };
    // The 24-bit widths try different row padding: 3 bytes become 4, 9 become 12 and 1923 become
    // 1924. The last column is the 40-byte header plus what follows it: 256 colours of 4 bytes
    // make 1064, three 4-byte masks make 52 and two colours make 48.
    const Row rows[] = {
        {"bgr24", 1, 1, 24, 40}, {"bgr24", 3, 2, 24, 40},  {"bgr24", 641, 3, 24, 40},
        {"pal8", 5, 3, 8, 1064}, {"rgb565", 5, 3, 16, 52}, {"bgra", 7, 4, 32, 40},
        {"monob", 9, 2, 1, 48},
    };
    TempFolder folder;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.pixelFormat) + " " + std::to_string(row.width));
        const QString path = folder.file(QString("%1-%2.bmp").arg(row.pixelFormat).arg(row.width));
        image_tools::makeTestBmp(path, row.width, row.height, row.pixelFormat);
        const QByteArray file = readFile(path);

        cDib dib;
        ASSERT_TRUE(dib.CreateFromFile(path));
        // The letters "BM" read as a little-endian number: 66 + 77 * 256.
        EXPECT_EQ(dib.FileType(), 19778);
        EXPECT_EQ(dib.Width(), row.width);
        EXPECT_EQ(dib.Height(), row.height);
        EXPECT_EQ(dib.BitCount(), row.bitCount);
        EXPECT_EQ(dib.SizeInfoHeader(), 40);
        EXPECT_EQ(dib.SizeBitmapInfo(), row.sizeBitmapInfo);
        EXPECT_EQ(dib.BitOffset(), 14 + row.sizeBitmapInfo);
        // This must stop the test on a mismatch, because the comparisons below read that many
        // bytes from the file's own buffer.
        ASSERT_EQ(qsizetype(dib.BitOffset()) + dib.SizeImage(), file.size());
        EXPECT_EQ(std::memcmp(dib.PointerToBitmapInfo(), file.constData() + 14,
                              size_t(dib.SizeBitmapInfo())),
                  0);
        EXPECT_EQ(std::memcmp(dib.PointerToBits(), file.constData() + dib.BitOffset(),
                              size_t(dib.SizeImage())),
                  0);

        // Written back, the file is the same to the byte, and ffmpeg decodes the same picture.
        const QString copy = folder.file("copy.bmp");
        ASSERT_TRUE(dib.WriteToFile(copy));
        EXPECT_EQ(readFile(copy), file);
        EXPECT_EQ(image_tools::decodeWithFfmpeg(copy), image_tools::decodeWithFfmpeg(path));
    }
}

TEST(cDib, WrapsAPackedDibAsABmpFile) {
    const QByteArray packed = packedDib24(320, 240);
    cDib dib;
    ASSERT_TRUE(dib.CreateFromPackedDIBPointer(bytesOf(packed), size_t(packed.size())));
    // 320 pixels take 960 bytes, already a multiple of four, and 240 rows make 230400. The 14-byte
    // file header and the 40-byte information header add 54.
    EXPECT_EQ(dib.SizeImage(), 230400);
    EXPECT_EQ(dib.SizeFileHeader(), 230454);
    EXPECT_EQ(dib.BitOffset(), 54);
    EXPECT_EQ(dib.SizeBitmapInfo(), 40);

    TempFolder folder;
    const QString path = folder.file("packed.bmp");
    // A longer file of that name is replaced, not overwritten in place.
    writeFile(path, QByteArray(500000, 'x'));
    ASSERT_TRUE(dib.WriteToFile(path));
    const QByteArray file = readFile(path);
    ASSERT_EQ(file.size(), 230454);
    // Only the file header is put in front; the packed DIB follows unchanged.
    EXPECT_EQ(file.mid(14), packed);
    EXPECT_EQ(image_tools::probeStream(path), "bmp 320 240");

    cDib reread;
    ASSERT_TRUE(reread.CreateFromFile(path));
    EXPECT_EQ(reread.SizeFileHeader(), dib.SizeFileHeader());
    EXPECT_EQ(std::memcmp(reread.PointerToBits(), dib.PointerToBits(), 230400), 0);
}

TEST(cDib, RefusesPackedDibsBelowSixteenBitsOrLongerThanTheirBuffer) {
    QByteArray packed = packedDib24(4, 2);
    cDib dib;
    // The untouched DIB must pass first, so that each refusal below comes from the one thing
    // changed.
    ASSERT_TRUE(dib.CreateFromPackedDIBPointer(bytesOf(packed), size_t(packed.size())));

    QByteArray eightBit = packed;
    // Writing detaches the copy, so packed itself stays 24-bit for the length checks.
    put<uint16_t>(eightBit, 14, 8);
    EXPECT_FALSE(dib.CreateFromPackedDIBPointer(bytesOf(eightBit), size_t(eightBit.size())));
    EXPECT_EQ(dib.BitCount(), 8); // the header was taken before the check
    EXPECT_EQ(dib.SizeBitmapInfo(), 40);

    // The whole DIB is 64 bytes, a 40-byte header and two rows of 12. One byte less cuts the bits,
    // and 39 cuts the header itself.
    EXPECT_FALSE(dib.CreateFromPackedDIBPointer(bytesOf(packed), size_t(packed.size() - 1)));
    EXPECT_FALSE(dib.CreateFromPackedDIBPointer(bytesOf(packed), 39));
    EXPECT_FALSE(dib.CreateFromPackedDIBPointer(nullptr, 1000));
}

TEST(cDib, ReportsAFailedWriteAndKeepsTheOldFile) {
    const QByteArray packed = packedDib24(4, 2);
    cDib dib;
    ASSERT_TRUE(dib.CreateFromPackedDIBPointer(bytesOf(packed), size_t(packed.size())));
    TempFolder folder;
    EXPECT_FALSE(dib.WriteToFile(folder.file("missing-folder/out.bmp")));

    const QString kept = folder.file("kept.bmp");
    writeFile(kept, "old picture");
    // On Unix a read-only folder still lets an existing file be opened for writing, so the failure
    // expected below means WriteToFile needs to create something in the folder before it can
    // replace the old file.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some accounts, such as root, and some file systems ignore these permissions. The probe finds
    // that out, and the check is then skipped.
    const bool writable = QFile(folder.file("probe")).open(QIODevice::WriteOnly);
    if (!writable) {
        EXPECT_FALSE(dib.WriteToFile(kept));
    }
    // Write access comes back before the last checks, so the absence of empty.bmp cannot be put
    // down to the folder, and the folder can be cleared away.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(kept), "old picture");

    EXPECT_FALSE(cDib().WriteToFile(folder.file("empty.bmp"))); // holds no image
    EXPECT_FALSE(QFile::exists(folder.file("empty.bmp")));
}

TEST(cDib, FillsInTheImageSizeAnUncompressedFileLeftOut) {
    TempFolder folder;
    const QString path = folder.file("nosize.bmp");
    image_tools::makeTestBmp(path, 5, 3, "bgr24");
    QByteArray file = readFile(path);
    // Offset 34 is the image size field, 20 bytes into the information header after the 14-byte
    // file header. Zero is allowed there for uncompressed files.
    put<uint32_t>(file, 34, 0);
    writeFile(path, file);

    cDib dib;
    ASSERT_TRUE(dib.CreateFromFile(path));
    // Worked out from the rows: 5 pixels take 15 bytes, padded to 16, times 3.
    EXPECT_EQ(dib.SizeImage(), 48);
    ASSERT_NE(dib.PointerToBits(), nullptr);
    EXPECT_EQ(std::memcmp(dib.PointerToBits(), file.constData() + 54, 48), 0);
}

TEST(cDib, FailsPlainlyOnBrokenAndHostileFiles) {
    TempFolder folder;
    const QString goodPath = folder.file("good.bmp");
    image_tools::makeTestBmp(goodPath, 5, 3, "pal8");
    const QByteArray good = readFile(goodPath);

    struct Row {
        const char *name;
        std::function<void(QByteArray &)> spoil;
    };
    // The good file has its bits at 1078 (14 + 40 + 1024) and 24 bytes of them, 1102 in all, so
    // 600 cuts the colour table and an offset of 54 leaves no room for it. An image size of
    // 0xfffffff0 plus 1078 wraps to 1062 in 32 bits, which would look as if it fitted. The lowest
    // 32-bit height has no positive counterpart, so taking its absolute value overflows.
    const Row rows[] = {
        {"empty", [](QByteArray &f) { f.clear(); }},
        {"file header only", [](QByteArray &f) { f.truncate(14); }},
        {"cut in the information header", [](QByteArray &f) { f.truncate(40); }},
        {"cut in the colour table", [](QByteArray &f) { f.truncate(600); }},
        {"cut in the bits", [](QByteArray &f) { f.chop(1); }},
        {"bits offset past the end", [](QByteArray &f) { put<uint32_t>(f, 10, 0x7fffffff); }},
        {"bits offset inside the header", [](QByteArray &f) { put<uint32_t>(f, 10, 20); }},
        {"short colour table", [](QByteArray &f) { put<uint32_t>(f, 10, 54); }},
        {"more colours than the depth allows", [](QByteArray &f) { put<uint32_t>(f, 46, 300); }},
        {"image size past the end", [](QByteArray &f) { put<uint32_t>(f, 34, 0xfffffff0); }},
        {"image smaller than its rows", [](QByteArray &f) { put<uint32_t>(f, 34, 8); }},
        {"huge width", [](QByteArray &f) { put<int32_t>(f, 18, 0x7fffffff); }},
        {"huge height", [](QByteArray &f) { put<int32_t>(f, 22, -0x7fffffff - 1); }},
        {"negative width", [](QByteArray &f) { put<int32_t>(f, 18, -5); }},
        {"no bits per pixel", [](QByteArray &f) { put<uint16_t>(f, 28, 0); }},
        {"core header", [](QByteArray &f) { put<uint32_t>(f, 14, 12); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row spoils a fresh copy, so the faults never add up.
        QByteArray file = good;
        row.spoil(file);
        const QString path = folder.file("bad.bmp");
        writeFile(path, file);

        cDib dib;
        EXPECT_FALSE(dib.CreateFromFile(path));
        // A refused file must leave the object empty rather than half filled, with no pointer or
        // size that a caller could go on to use.
        EXPECT_EQ(dib.PointerToBits(), nullptr);
        EXPECT_EQ(dib.SizeBitmapInfo(), 0);
        EXPECT_EQ(dib.Width(), 0);
    }
}

TEST(cDib, NotABmpChangesOnlyTheFileHeader) {
    TempFolder folder;
    const QString path = folder.file("good.bmp");
    image_tools::makeTestBmp(path, 5, 3, "bgr24");
    cDib dib;
    ASSERT_TRUE(dib.CreateFromFile(path));

    QByteArray other = readFile(path);
    other[0] = 'X';
    writeFile(folder.file("other.bmp"), other);
    EXPECT_FALSE(dib.CreateFromFile(folder.file("other.bmp")));
    // The file header is taken in before its type is checked, so the type is now the refused
    // file's, 88 + 77 * 256 = 19800, while the picture loaded earlier stays whole.
    EXPECT_EQ(dib.FileType(), int16_t('X' | 'M' << 8));
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.SizeImage(), 48);

    // A missing file and a folder given as a path both have to come back as false.
    EXPECT_FALSE(dib.CreateFromFile(folder.file("missing.bmp")));
    EXPECT_FALSE(dib.CreateFromFile(folder.path()));
}
