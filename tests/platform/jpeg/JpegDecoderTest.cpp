// The decoder against libjpeg-turbo's own cjpeg and djpeg: a picture decodes at a reduced scale
// to the pixels djpeg gives at that scale, baseline or progressive, colour or grey. Pictures
// whose header states more than the limits allow, or whose decoding would take more of the
// library's memory, are refused before a row of them is written.
#include "platform/jpeg/JpegDecoder.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/support/JpegStatedSize.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

using testing_support::readFile;
using testing_support::statingSize;
using testing_support::TempFolder;

namespace {

// Checks the JPEG decoder by building pictures on disk with cjpeg, reading the stated size from
// their bytes, choosing a scale from that size and decoding into a QImage. Where pixels matter,
// djpeg decodes the same file at the same scale and the two images must be equal. Other cases
// change or cut the bytes, so that a refusal can be tied to the header, the work memory or the
// number of scans. The view returned here does not own its bytes, so the QByteArray must outlive
// it.
std::span<const uint8_t> bytesOf(const QByteArray &bytes) {
    return {reinterpret_cast<const uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The pattern picture written by cjpeg with the options given; the file's bytes.
QByteArray cjpegFile(const QImage &picture, const QStringList &options, const QString &folder) {
    const QString source = folder + "/source.ppm";
    const QString target = folder + "/picture.jpg";
    // The source is written as three-channel colour whatever the options say, so "-grayscale" is
    // cjpeg's own conversion. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(source, "PPM"));
    const auto made = image_tools::run("cjpeg", options + QStringList{"-outfile", target, source});
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    return readFile(target);
}

// The picture with its last scan repeated until it has that many more: each scan is another
// pass over all the picture's coefficients.
QByteArray withLastScanRepeated(const QByteArray &jpeg, int times) {
    // Inside a scan's coded data a 0xFF byte is followed by a zero or a restart marker, so these
    // searches find real markers: FF DA starts a scan and FF D9 ends the picture.
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    if (lastScan < 0 || end < lastScan) {
        ADD_FAILURE() << "no scan";
        return jpeg;
    }
    // The copies go before the end marker, as a decoder stops reading there. The original scan
    // stays, so the picture gains exactly the given number of scans.
    return jpeg.left(end) + jpeg.mid(lastScan, end - lastScan).repeated(times) + jpeg.mid(end);
}

// In order: the longest side, the most pixels and the most work memory. They are wide enough that
// the tests using them are decided by the bytes alone.
constexpr jpeg::DecodeLimits Generous{1 << 16, 1LL << 32, 1LL << 32};

} // namespace

TEST(JpegDecoder, DecodesAtTheScaleThatCoversAsDjpegDoes) {
    TempFolder folder;
    const QImage picture = image_tools::patternImage(203, 141);
    struct Row {
        const char *name;
        QStringList options;
        jpeg::PictureSize least;
        jpeg::PictureSize expected;
        const char *djpegScale;
    };
    // Scales go in eighths and sizes round up: 203 x 141 at 3/8 is 76.1 x 52.9, so 77 x 53. That
    // row needs 70 x 50, which 2/8 (51 x 36) does not cover. No scale reaches a width of 300, so
    // the last row gets the whole picture.
    const Row rows[] = {
        {"baseline at an eighth", {}, {20, 10}, {26, 18}, "1/8"},
        {"progressive at three eighths", {"-progressive"}, {70, 50}, {77, 53}, "3/8"},
        {"grey at a half", {"-grayscale"}, {101, 60}, {102, 71}, "1/2"},
        {"larger than the picture: whole", {"-progressive"}, {300, 10}, {203, 141}, "1/1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray jpeg = cjpegFile(picture, row.options, folder.path());
        const auto stated = jpeg::statedSize(bytesOf(jpeg));
        ASSERT_TRUE(stated);
        EXPECT_EQ(stated->width, 203);
        EXPECT_EQ(stated->height, 141);
        const jpeg::PictureSize size = jpeg::sizeCovering(*stated, row.least);
        ASSERT_EQ(size.width, row.expected.width);
        ASSERT_EQ(size.height, row.expected.height);

        QImage ours(size.width, size.height, QImage::Format_RGB32);
        ASSERT_TRUE(jpeg::decodeBgrx(bytesOf(jpeg), size, ours.bits(),
                                     static_cast<int>(ours.bytesPerLine()), Generous));
        // djpeg reads the file that cjpegFile left in the folder for this row; the next row
        // overwrites it.
        const auto reference = image_tools::run(
            "djpeg", {"-pnm", "-scale", row.djpegScale, folder.path() + "/picture.jpg"});
        ASSERT_EQ(reference.exitCode, 0) << reference.errors.toStdString();
        const QImage theirs = QImage::fromData(reference.output).convertToFormat(ours.format());
        ASSERT_EQ(theirs.size(), ours.size());
        // QImage compares RGB32 pictures without their fourth byte, so only blue, green and red
        // have to agree.
        EXPECT_TRUE(theirs == ours);
    }
}

TEST(JpegDecoder, WhatIsNoPictureHasNoSize) {
    TempFolder folder;
    const QByteArray jpeg = cjpegFile(image_tools::patternImage(16, 16), {}, folder.path());
    // The cases fail at different depths: no bytes, a wrong signature, a right signature with
    // nonsense behind it, a width of zero, and a file cut after 20 bytes, where the start marker
    // and cjpeg's 18-byte JFIF segment end and no size has been stated yet.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("BM not a JPEG"),
                                    QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG"),
                                    statingSize(jpeg, 0, 16), jpeg.left(20)}) {
        SCOPED_TRACE(bytes.left(12).toHex().toStdString());
        EXPECT_FALSE(jpeg::statedSize(bytesOf(bytes)));
        QImage target(16, 16, QImage::Format_RGB32);
        EXPECT_FALSE(jpeg::decodeBgrx(bytesOf(bytes), {16, 16}, target.bits(),
                                      static_cast<int>(target.bytesPerLine()), Generous));
    }
    // A picture cut short still gives what it holds.
    const QByteArray cut = jpeg.left(jpeg.size() - 40);
    // The 40 bytes taken off include the end marker. The header is still whole, so this counts as
    // a picture, unlike the 20-byte cut above.
    QImage target(16, 16, QImage::Format_RGB32);
    EXPECT_TRUE(jpeg::decodeBgrx(bytesOf(cut), {16, 16}, target.bits(),
                                 static_cast<int>(target.bytesPerLine()), Generous));
}

TEST(JpegDecoder, APictureBeyondTheLimitsIsRefusedBeforeARowIsWritten) {
    TempFolder folder;
    const QImage picture = image_tools::patternImage(16, 16);
    const QByteArray baseline = cjpegFile(picture, {}, folder.path());
    const QByteArray progressive = cjpegFile(picture, {"-progressive"}, folder.path());
    // Sides up to 16384, 100 million pixels, and 16 MiB (16,777,216 bytes) of work memory.
    constexpr jpeg::DecodeLimits Limits{16384, 100'000'000, 16 * 1024 * 1024};
    struct Row {
        const char *name;
        QByteArray jpeg;
        jpeg::PictureSize stated;
        bool withinLimits;
        bool decoded;
    };
    // Each size row aims at one limit where it can: 16385 x 8 is only too long, and 12000 x 9000
    // is 108 million pixels with sides that pass. 16384 x 6000 sits exactly on the side limit with
    // 98.3 million pixels, so the limit itself is allowed. Progressive coefficients take about 3
    // bytes a pixel, so 1600 x 1200 needs 5.8 MB and fits. cjpeg's progressive colour file has 10
    // scans, hence 590 and 390 more.
    const Row rows[] = {
        {"65500 on a side", statingSize(baseline, 65500, 65500), {65500, 65500}, false, false},
        {"one side too long", statingSize(baseline, 16385, 8), {16385, 8}, false, false},
        {"too many pixels", statingSize(baseline, 12000, 9000), {12000, 9000}, false, false},
        {"within the limits", statingSize(baseline, 16384, 6000), {16384, 6000}, true, true},
        // Its coefficients, kept whole, would take 36 MB of the library's own memory.
        {"progressive past the work memory",
         statingSize(progressive, 4000, 3000),
         {4000, 3000},
         true,
         false},
        {"progressive within it", statingSize(progressive, 1600, 1200), {1600, 1200}, true, true},
        {"progressive in 600 scans", withLastScanRepeated(progressive, 590), {16, 16}, true, false},
        {"progressive in 400 scans", withLastScanRepeated(progressive, 390), {16, 16}, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto stated = jpeg::statedSize(bytesOf(row.jpeg));
        ASSERT_TRUE(stated);
        EXPECT_EQ(stated->width, row.stated.width);
        EXPECT_EQ(stated->height, row.stated.height);
        // The size check and the decoding are judged apart: a progressive picture can pass
        // withinLimits by its stated size and still be refused by decodeBgrx for its memory or its
        // scans.
        EXPECT_EQ(jpeg::withinLimits(*stated, Limits), row.withinLimits);
        // A large picture gets a reduced target, 2048 x 750 for 16384 x 6000, while the 16 x 16
        // ones cannot cover 100 x 80 and stay whole.
        const jpeg::PictureSize size = jpeg::sizeCovering(*stated, {100, 80});
        QImage target(size.width, size.height, QImage::Format_RGB32);
        // A known colour everywhere makes a row written before the refusal show up in the
        // comparison with the copy.
        target.fill(Qt::magenta);
        const QImage untouched = target.copy();
        EXPECT_EQ(jpeg::decodeBgrx(bytesOf(row.jpeg), size, target.bits(),
                                   static_cast<int>(target.bytesPerLine()), Limits),
                  row.decoded);
        if (!row.decoded) {
            EXPECT_TRUE(target == untouched) << "nothing is written";
        }
    }
}
