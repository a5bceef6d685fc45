// What the compressors keep of the pictures, judged by FFmpeg's decoding of the written
// files: palette bitmaps of every depth keep their colour table, the lossless compressors
// keep every pixel, and the lossy ones keep more of the test card the higher the quality
// chosen, enough by default to leave it visually clean.
#include "platform/avi/AviFileApi.h"
#include "platform/avi/CompressOptionsDialog.h"
#include "platform/avi/EncoderSettings.h"
#include "tests/platform/avi/MovieFixtures.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>

extern "C" {
#include <libavcodec/codec_id.h>
}

using namespace avi;
using namespace movie_fixtures;

namespace {

// Exactly as many entries as 4 bits can index.
const std::vector<QColor> SixteenColours{
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

int checkerboard(int x, int y) {
    return (x + y) % 2;
}

// Moves on by one index every two pixels and every row: at x 5, y 3 it is 2 + 3 = 5. On a 13 by 6
// bitmap it runs from 0 to 11.
int diagonalStripes(int x, int y) {
    return (x / 2 + y) % 16;
}

// Each row has a single index. As 37 is odd, the first 256 rows all get different ones, so a
// swapped or shifted row shows: row 7 has 259 % 256 = 3.
int rowIndex(int, int y) {
    return (y * 37) % 256;
}

// Green falls by one per entry, so no two entries are equal; this needs at most 256 colours,
// beyond which green would go below zero. Entry 1 is (7, 254, 91).
std::vector<QColor> rampOf(int colours) {
    std::vector<QColor> table;
    for (int i = 0; i < colours; ++i)
        table.emplace_back((i * 7) % 256, 255 - i, (i * 91) % 256);
    return table;
}

} // namespace

TEST(AviCompression, PaletteBitmapsKeepTheirColourTable) {
    struct Row {
        const char *name;
        int bitCount;
        std::vector<QColor> table;
        // A plain function pointer; the lambda in the last row converts to it because it captures
        // nothing.
        int (*index)(int x, int y);
    };
    const Row rows[] = {
        // Neither black nor white: a table made up or turned round shows at once.
        {"1 bit", 1, {QColor(200, 30, 40), QColor(20, 60, 220)}, checkerboard},
        {"4 bits", 4, SixteenColours, diagonalStripes},
        {"8 bits", 8, rampOf(256), rowIndex},
        {"8 bits, 20 colours used", 8, rampOf(20), [](int x, int) { return x % 20; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::TempFolder folder;
        const QString path = folder.file(QStringLiteral("palette.avi"));
        // An odd width: rows of 1 and 4 bits end in part of a byte, then padding.
        const Bitmap bitmap = paletteBitmap(13, 6, row.bitCount, row.table, row.index);
        // Written twice, so that a table that holds only for the first frame is noticed. Bitmap
        // rows are filled up to 4 bytes: 13 pixels take 2 bytes of 4 at 1 bit, 7 of 8 at 4 bits
        // and 13 of 16 at 8 bits.
        ASSERT_EQ(writeMovie(path, {bitmap, bitmap}), AVIERR_OK);
        const QJsonObject video = media_probe::videoStream(path);
        // With no compressor named, the pictures must be stored as they are; otherwise the
        // comparison below would judge a codec.
        EXPECT_EQ(video.value("codec_name").toString(), QLatin1String("rawvideo"));
        const std::vector<QByteArray> frames = decodedFrames(path, 13, 6);
        // Must stop the row here on failure, as the next lines index both frames.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], topDownRgb(bitmap));
        EXPECT_EQ(frames[1], topDownRgb(bitmap));
    }
}

TEST(AviCompression, LosslessCompressorsKeepEveryPixel) {
    struct Source {
        const char *name;
        Bitmap first;
        Bitmap second;
    };
    // The two pictures of a source differ, so a compressor that merely repeated the first frame
    // would fail. The size is odd in both directions, which codecs working on pixel pairs or
    // blocks have to cope with.
    const Source sources[] = {
        {"24 bits", noiseBitmap(37, 21, 1), noiseBitmap(37, 21, 2)},
        {"8 bits", paletteBitmap(37, 21, 8, rampOf(256), rowIndex),
         paletteBitmap(37, 21, 8, rampOf(256), [](int x, int y) { return (x * y) % 256; })},
    };
    for (const char *compressor : {"HFYU", "FFV1"}) {
        for (const Source &source : sources) {
            SCOPED_TRACE(std::string(compressor) + ", " + source.name);
            testing_support::TempFolder folder;
            const QString path = folder.file(QStringLiteral("lossless.avi"));
            ASSERT_EQ(
                writeMovie(path, {source.first, source.second}, QString::fromLatin1(compressor)),
                AVIERR_OK);
            const std::vector<QByteArray> frames = decodedFrames(path, 37, 21);
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(frames[0], topDownRgb(source.first));
            EXPECT_EQ(frames[1], topDownRgb(source.second));

            // Recompressed from that movie, still every pixel.
            PAVIFILE file = nullptr;
            PAVISTREAM video = nullptr;
            PAVISTREAM compressed = nullptr;
            ASSERT_EQ(AVIFileOpen(&file, path, OF_SHARE_DENY_WRITE), AVIERR_OK);
            ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
            AVICOMPRESSOPTIONS options;
            // The four letters of the name, in order, make up the code by which the compressor is
            // chosen.
            options.fccHandler =
                mmioFOURCC(compressor[0], compressor[1], compressor[2], compressor[3]);
            // AVISaveV takes one options pointer per stream, and one stream is saved here.
            AVICOMPRESSOPTIONS *optionList[] = {&options};
            ASSERT_EQ(AVIMakeCompressedStream(&compressed, video, &options), AVIERR_OK);
            const QString again = folder.file(QStringLiteral("again.avi"));
            EXPECT_EQ(AVISaveV(again, nullptr, nullptr, 1, &compressed, optionList), AVIERR_OK);
            // Given back in the reverse order of getting them: the compressed stream draws on the
            // video stream, which in turn comes from the file.
            AVIStreamRelease(compressed);
            AVIStreamRelease(video);
            AVIFileRelease(file);
            // Comparing with the first movie's frames is enough, since those have just been
            // checked against the source.
            EXPECT_EQ(decodedFrames(again, 37, 21), frames);
        }
    }
}

TEST(AviCompression, HigherQualityKeepsMoreOfTheTestCard) {
    testing_support::TempFolder folder;
    std::vector<Bitmap> card;
    for (int frame = 0; frame < 3; ++frame)
        card.push_back(patternBitmap(QStringLiteral("testsrc2"), 320, 240, frame));
    // Three bytes a pixel with no padding, 230400 in all. It also makes sure that there is a
    // picture to measure before the long loop starts.
    ASSERT_EQ(topDownRgb(card[0]).size(), 320 * 240 * 3);
    const QString reference = folder.file(QStringLiteral("card.avi"));
    ASSERT_EQ(writeMovie(reference, card), AVIERR_OK);

    struct Row {
        const char *compressor;
        // Codecs that keep colour at a quarter of the resolution only are judged on their own
        // format: in RGB the card's sharp colour edges cap them near 40 dB at any quality.
        const char *judgedIn;
    };
    const Row rows[] = {{"MJPG", "rgb24"},
                        {"FMP4", "yuv420p"},
                        {"MP42", "yuv420p"},
                        {"MP43", "yuv420p"},
                        {"WMV2", "yuv420p"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.compressor);
        const QString compressor = QString::fromLatin1(row.compressor);
        const QString format = QString::fromLatin1(row.judgedIn);
        // Holds the value measured at the previous quality, so each step is compared with the one
        // below it. The qualities must therefore stay in rising order; the first has only to be
        // above zero.
        double lower = 0;
        for (std::uint32_t quality : {1000u, 3000u, 5000u, 7000u, 9000u, 10000u}) {
            SCOPED_TRACE(quality);
            const QString path = folder.file(compressor + QString::number(quality) + ".avi");
            ASSERT_EQ(writeMovie(path, card, compressor, quality), AVIERR_OK);
            const double measured = psnr(path, reference, format);
            if (quality == 10000u)
                EXPECT_GE(measured, lower); // the finest scale may already be reached
            else
                EXPECT_GT(measured, lower);
            lower = measured;
        }
        // No quality is passed, so the default applies. It must reach 40 dB in the codec's own
        // format and 36 dB in RGB, the lower bound allowing for what reduced colour resolution
        // costs. For MJPG both are measured in RGB, so 40 is what counts.
        const QString byDefault = folder.file(compressor + "-default.avi");
        ASSERT_EQ(writeMovie(byDefault, card, compressor), AVIERR_OK);
        EXPECT_GE(psnr(byDefault, reference, format), 40);
        EXPECT_GE(psnr(byDefault, reference, QStringLiteral("rgb24")), 36);
    }
}

// "Key Frame Every n" ticked gives a key frame every n frames; unticked, every frame is one.
TEST(AviCompression, KeyFramesFollowTheKeyFrameInterval) {
    testing_support::TempFolder folder;
    std::vector<Bitmap> card;
    // 31 frames, numbered 0 to 30, so that intervals of 10 and 15 both end on a key frame.
    for (int frame = 0; frame < 31; ++frame)
        card.push_back(patternBitmap(QStringLiteral("testsrc2"), 96, 64, frame));
    std::vector<int> everyFrame(card.size());
    // Fills in 0, 1, 2 up to 30: the expected list when each frame is a key frame.
    std::iota(everyFrame.begin(), everyFrame.end(), 0);
    struct Row {
        const char *compressor;
        // Empty stands for the box left unticked, which must give the same result as an interval
        // of 1. In the trace below it appears as "every 0".
        std::optional<std::uint32_t> keyFrameEvery;
        std::vector<int> keyFrames;
    };
    const Row rows[] = {
        {"FMP4", 15, {0, 15, 30}},
        {"FMP4", std::nullopt, everyFrame},
        {"MP42", 10, {0, 10, 20, 30}},
        {"WMV2", 1, everyFrame},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.compressor) + " every " +
                     std::to_string(row.keyFrameEvery.value_or(0)));
        const QString path = folder.file(QStringLiteral("keys.avi"));
        ASSERT_EQ(writeMovie(path, card, QString::fromLatin1(row.compressor), std::nullopt, {}, 10,
                             row.keyFrameEvery),
                  AVIERR_OK);
        EXPECT_EQ(keyFramePackets(path), row.keyFrames);
        // Key frames at the right places are not enough: the frames between them must decode too.
        EXPECT_EQ(decodedFrames(path, 96, 64).size(), card.size());
    }
}

// Motion JPEG at a quality is as small as the ffmpeg tool makes it at the same quantiser: the
// picture is not cut into slices that each cost their own coding.
TEST(AviCompression, MotionJpegIsAsSmallAsFfmpegMakesIt) {
    testing_support::TempFolder folder;
    std::vector<Bitmap> card;
    for (int frame = 0; frame < 6; ++frame)
        card.push_back(patternBitmap(QStringLiteral("testsrc2"), 640, 480, frame));
    const QString reference = folder.file(QStringLiteral("card.avi"));
    ASSERT_EQ(writeMovie(reference, card), AVIERR_OK);
    for (std::uint32_t quality : {5000u, DefaultQuality, 9000u}) {
        SCOPED_TRACE(quality);
        const QString ours = folder.file(QStringLiteral("ours.avi"));
        ASSERT_EQ(writeMovie(ours, card, QStringLiteral("MJPG"), quality), AVIERR_OK);
        // The tool is told to use the pixel format found in our file, since a different colour
        // resolution would change the size for reasons unrelated to slices.
        const QString pixelFormat = media_probe::videoStream(ours)["pix_fmt"].toString();
        const QString theirs = folder.file(QStringLiteral("theirs.avi"));
        QProcess ffmpeg;
        // The quality is turned into a quantiser by the same function for each pass, and -y lets a
        // pass overwrite the file of the one before.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", reference, "-c:v", "mjpeg", "-q:v",
                                QString::number(quantiserForQuality(AV_CODEC_ID_MJPEG, quality)),
                                "-pix_fmt", pixelFormat, theirs});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        const double ourBytes = QFileInfo(ours).size();
        const double theirBytes = QFileInfo(theirs).size();
        // Allows 3 percent more: against 100000 bytes from the tool, ours may have up to 103000.
        EXPECT_LE(ourBytes, theirBytes * 1.03) << ourBytes << " against " << theirBytes;
        EXPECT_EQ(decodedFrames(ours, 640, 480).size(), card.size());
    }
}

TEST(AviCompression, TheOptionsDialogShowsAndSetsTheQuality) {
    AVICOMPRESSOPTIONS fresh;
    CompressOptionsDialog first(nullptr, 0, fresh);
    // The dialog shows percent while the options count in hundredths of a percent, so 40 in the
    // box becomes 4000 in dwQuality.
    EXPECT_EQ(first.qualityPercent->value(), static_cast<int>(DefaultQuality / 100));
    first.qualityPercent->setValue(40);
    const AVICOMPRESSOPTIONS chosen = first.options();
    EXPECT_EQ(chosen.dwQuality, 4000u);
    EXPECT_TRUE(chosen.dwFlags & AVICOMPRESSF_VALID);

    // Opened with the options the first dialog returned, to show that a choice survives the way
    // out and back in.
    CompressOptionsDialog again(nullptr, 0, chosen);
    EXPECT_EQ(again.qualityPercent->value(), 40);

    // Only a lossy compressor has a quality to choose.
    struct Row {
        const char *caption;
        bool takesQuality;
    };
    for (const Row row : {Row{"Motion JPEG", true}, Row{"Huffman YUV (lossless)", false},
                          Row{"Full Frames (Uncompressed)", false}, Row{"MPEG-4 Part 2", true}}) {
        SCOPED_TRACE(row.caption);
        const auto found = again.compressorList->findItems(row.caption, Qt::MatchExactly);
        // Exactly one entry must match before found[0] is used; a renamed caption stops the test
        // here.
        ASSERT_EQ(found.size(), 1);
        // Making the entry current is enough to switch the quality box on or off. The rows
        // alternate between compressors with and without a quality, so both directions are
        // covered.
        again.compressorList->setCurrentItem(found[0]);
        EXPECT_EQ(again.qualityPercent->isEnabled(), row.takesQuality);
    }
}
