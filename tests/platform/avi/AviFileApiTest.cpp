// The AVI file calls write movies that FFmpeg's own tools read back as written: frame count,
// size, frame rate, compressor, and the pixels the right way up.
#include "platform/avi/AviFileApi.h"
#include "platform/ui/DialogSeam.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QJsonObject>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace avi;

namespace {

struct Bitmap {
    std::vector<std::uint8_t> info; // information header and colour table
    std::vector<std::uint8_t> bits; // bottom-up rows, 4-byte aligned
};

void putLittle32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// A bitmap whose rows are told apart by colour: row r (counted from the top) has blue r*40,
// green the frame's number * 50 and red 200, so a picture upside down shows at once.
Bitmap rowBitmap(int width, int height, int frame, int bitCount = 24) {
    Bitmap b;
    b.info.assign(40, 0);
    putLittle32(b.info, 0, 40);
    putLittle32(b.info, 4, static_cast<std::uint32_t>(width));
    putLittle32(b.info, 8, static_cast<std::uint32_t>(height));
    b.info[12] = 1;
    b.info[14] = static_cast<std::uint8_t>(bitCount);
    const int stride = ((width * bitCount + 31) / 32) * 4;
    b.bits.assign(static_cast<std::size_t>(stride * height), 0);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int topRow = height - 1 - fileRow;
        for (int x = 0; x < width; ++x) {
            std::uint8_t *pixel =
                b.bits.data() + fileRow * stride + x * (bitCount == 8 ? 1 : bitCount / 8);
            if (bitCount == 8) {
                *pixel = static_cast<std::uint8_t>(topRow);
            } else {
                pixel[0] = static_cast<std::uint8_t>(topRow * 40);
                pixel[1] = static_cast<std::uint8_t>(frame * 50);
                pixel[2] = 200;
            }
        }
    }
    if (bitCount == 8) {
        // Colour r: blue r*40, green 0, red 200.
        for (int colour = 0; colour < 256; ++colour) {
            b.info.push_back(static_cast<std::uint8_t>(colour * 40));
            b.info.push_back(0);
            b.info.push_back(200);
            b.info.push_back(0);
        }
        putLittle32(b.info, 32, 256);
    }
    putLittle32(b.info, 20, static_cast<std::uint32_t>(b.bits.size()));
    return b;
}

AVISTREAMINFO videoHeader(int width, int height, std::uint32_t rate) {
    AVISTREAMINFO header;
    header.fccType = streamtypeVIDEO;
    header.dwScale = 1;
    header.dwRate = rate;
    header.rcFrame = {0, 0, width, height};
    return header;
}

// Writes the frames through a compressed stream with the given compressor code ("" for
// full frames), as the AVI builder does.
HRESULT writeMovie(const QString &path, const std::vector<Bitmap> &frames, int width, int height,
                   const QString &compressor) {
    AVIFileInit();
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    PAVISTREAM compressed = nullptr;
    HRESULT result = AVIFileOpen(&file, path, OF_WRITE | OF_CREATE);
    if (result == AVIERR_OK)
        result = AVIFileCreateStream(file, &video, videoHeader(width, height, 11));
    AVICOMPRESSOPTIONS options;
    AVICOMPRESSOPTIONS *optionList[] = {&options};
    ui::DialogSeam::push(compressor);
    if (result == AVIERR_OK && AVISaveOptions(nullptr, 3, 1, &video, optionList) != 1)
        result = AVIERR_USERABORT;
    if (result == AVIERR_OK) result = AVIMakeCompressedStream(&compressed, video, &options);
    if (result == AVIERR_OK)
        result = AVIStreamSetFormat(compressed, 0, frames[0].info.data(),
                                    static_cast<std::int32_t>(frames[0].info.size()));
    for (std::size_t i = 0; result == AVIERR_OK && i < frames.size(); ++i)
        result = AVIStreamWrite(compressed, static_cast<std::int32_t>(i), 1, frames[i].bits.data(),
                                static_cast<std::int32_t>(frames[i].bits.size()), AVIIF_KEYFRAME);
    AVISaveOptionsFree(1, optionList);
    AVIStreamRelease(video);
    AVIStreamRelease(compressed);
    AVIFileRelease(file);
    AVIFileExit();
    return result;
}

// Top-down RGB of the first frame as the bitmaps describe it.
QByteArray expectedFirstFrame(int width, int height) {
    QByteArray rgb;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            rgb.append(static_cast<char>(200));
            rgb.append(static_cast<char>(0));
            rgb.append(static_cast<char>(row * 40));
        }
    return rgb;
}

int largestDifference(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        largest = std::max(
            largest, std::abs(static_cast<std::uint8_t>(a[i]) - static_cast<std::uint8_t>(b[i])));
    return largest;
}

} // namespace

TEST(AviFileApi, WrittenMoviesReadBackAsWritten) {
    struct Row {
        const char *compressor;
        int bitCount;
        int width;
        const char *codec;
        int tolerance;
    };
    const Row rows[] = {
        {"", 24, 5, "rawvideo", 0}, // odd width: rows padded to four bytes
        {"", 32, 6, "rawvideo", 0},
        {"", 8, 7, "rawvideo", 0},     // colour table carried in the file
        {"MJPG", 24, 16, "mjpeg", 30}, // lossy, yet far from a picture upside down (120)
        {"MJPG", 8, 16, "mjpeg", 30},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.compressor) + " " + std::to_string(row.bitCount));
        testing_support::TempFolder folder;
        const QString path = folder.file(QStringLiteral("movie.avi"));
        const int height = 4;
        std::vector<Bitmap> frames;
        for (int i = 0; i < 5; ++i)
            frames.push_back(rowBitmap(row.width, height, 0, row.bitCount));
        ASSERT_EQ(writeMovie(path, frames, row.width, height, QString::fromLatin1(row.compressor)),
                  AVIERR_OK);
        const QJsonObject video = media_probe::videoStream(path);
        EXPECT_EQ(video.value("codec_name").toString(), QLatin1String(row.codec));
        EXPECT_EQ(video.value("width").toInt(), row.width);
        EXPECT_EQ(video.value("height").toInt(), height);
        EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("5"));
        EXPECT_EQ(video.value("avg_frame_rate").toString(), QLatin1String("11/1"));
        EXPECT_LE(largestDifference(media_probe::decodedRgb(path, row.width, height),
                                    expectedFirstFrame(row.width, height)),
                  row.tolerance);
    }
}

TEST(AviFileApi, RefusesWhatItCannotWrite) {
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("movie.avi"));
    const std::vector<Bitmap> frames{rowBitmap(8, 8, 0)};
    EXPECT_EQ(writeMovie(path, frames, 8, 8, QStringLiteral("ZZZZ")), AVIERR_NOCOMPRESSOR);

    PAVIFILE file = nullptr;
    EXPECT_EQ(
        AVIFileOpen(&file, folder.file(QStringLiteral("no/such/folder.avi")), OF_WRITE | OF_CREATE),
        AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);

    ASSERT_EQ(AVIFileOpen(&file, path, OF_WRITE | OF_CREATE), AVIERR_OK);
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &video, videoHeader(8, 8, 5)), AVIERR_OK);
    Bitmap runLength = rowBitmap(8, 8, 0, 8);
    putLittle32(runLength.info, 16, 1); // BI_RLE8
    EXPECT_EQ(AVIStreamSetFormat(video, 0, runLength.info.data(),
                                 static_cast<std::int32_t>(runLength.info.size())),
              AVIERR_BADFORMAT);
    const Bitmap good = rowBitmap(8, 8, 0);
    ASSERT_EQ(
        AVIStreamSetFormat(video, 0, good.info.data(), static_cast<std::int32_t>(good.info.size())),
        AVIERR_OK);
    EXPECT_EQ(AVIStreamWrite(video, 0, 1, good.bits.data(),
                             static_cast<std::int32_t>(good.bits.size() - 1), AVIIF_KEYFRAME),
              AVIERR_BADPARAM);
    AVIStreamRelease(video);
    AVIFileRelease(file);
}

TEST(AviFileApi, CancelledOptionsLeaveAMovieWithoutFrames) {
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("empty.avi"));
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path, OF_WRITE | OF_CREATE), AVIERR_OK);
    ASSERT_EQ(AVIFileCreateStream(file, &video, videoHeader(32, 24, 11)), AVIERR_OK);
    AVICOMPRESSOPTIONS options;
    AVICOMPRESSOPTIONS *optionList[] = {&options};
    ui::DialogSeam::pushCancel();
    EXPECT_EQ(AVISaveOptions(nullptr, 3, 1, &video, optionList), 0);
    AVISaveOptionsFree(1, optionList);
    AVIStreamRelease(video);
    AVIFileRelease(file);
    const QJsonObject stream = media_probe::videoStream(path);
    EXPECT_EQ(stream.value("width").toInt(), 32);
    EXPECT_EQ(stream.value("height").toInt(), 24);
    EXPECT_EQ(stream.value("nb_frames").toString().toInt(), 0);
}

namespace {

std::vector<std::int32_t> percentsSeen;
bool stopSaving = false;

std::int32_t recordPercent(std::int32_t percent) {
    percentsSeen.push_back(percent);
    return stopSaving ? 1 : 0;
}

// A ten-frame 64x48 test card with a second of sound, as FFmpeg writes it.
QString makeSourceMovie(const testing_support::TempFolder &folder) {
    const QString path = folder.file(QStringLiteral("source.avi"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=64x48:rate=10:duration=1"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=duration=1:sample_rate=8000"), QStringLiteral("-c:v"),
                  QStringLiteral("mjpeg"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                  path});
    EXPECT_TRUE(ffmpeg.waitForFinished(30000));
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    return path;
}

} // namespace

TEST(AviFileApi, ReadsFramesAndSavesVideoAndSoundApart) {
    testing_support::TempFolder folder;
    const QString source = makeSourceMovie(folder);
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, source, OF_SHARE_DENY_WRITE), AVIERR_OK);
    AVIFILEINFO fileInfo;
    ASSERT_EQ(AVIFileInfo(file, &fileInfo, sizeof fileInfo), AVIERR_OK);
    EXPECT_EQ(fileInfo.dwStreams, 2u);
    PAVISTREAM video = nullptr;
    PAVISTREAM sound = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(file, &sound, streamtypeAUDIO, 0), AVIERR_OK);
    PAVISTREAM none = nullptr;
    EXPECT_EQ(AVIFileGetStream(file, &none, streamtypeVIDEO, 1), AVIERR_NODATA);
    EXPECT_EQ(AVIStreamStart(video), 0);
    EXPECT_EQ(AVIStreamLength(video), 10);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(video, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.rcFrame.right, 64);
    EXPECT_EQ(info.rcFrame.bottom, 48);

    // Frame 0 as a bottom-up 24-bit DIB, against FFmpeg's own decoding.
    Bitmap wanted = rowBitmap(64, 48, 0);
    PGETFRAME reader = AVIStreamGetFrameOpen(video, wanted.info.data());
    ASSERT_NE(reader, nullptr);
    const auto *dib = static_cast<const std::uint8_t *>(AVIStreamGetFrame(reader, 0));
    ASSERT_NE(dib, nullptr);
    QByteArray topDown;
    for (int row = 47; row >= 0; --row)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t *bgr = dib + 40 + row * 192 + x * 3;
            topDown.append(static_cast<char>(bgr[2]));
            topDown.append(static_cast<char>(bgr[1]));
            topDown.append(static_cast<char>(bgr[0]));
        }
    EXPECT_LE(largestDifference(topDown, media_probe::decodedRgb(source, 64, 48)), 24);
    EXPECT_NE(AVIStreamGetFrame(reader, 9), nullptr);
    EXPECT_NE(AVIStreamGetFrame(reader, 2), nullptr); // back again
    EXPECT_EQ(AVIStreamGetFrame(reader, 10), nullptr);
    AVIStreamGetFrameClose(reader);

    AVICOMPRESSOPTIONS options;
    options.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
    AVICOMPRESSOPTIONS *optionList[] = {&options};
    PAVISTREAM compressed = nullptr;
    ASSERT_EQ(AVIMakeCompressedStream(&compressed, video, &options), AVIERR_OK);
    const QString output = folder.file(QStringLiteral("b.avi"));
    percentsSeen.clear();
    stopSaving = false;
    EXPECT_EQ(AVISaveV(output, nullptr, recordPercent, 1, &compressed, optionList), AVIERR_OK);
    ASSERT_FALSE(percentsSeen.empty());
    EXPECT_EQ(percentsSeen.back(), 100);
    const QString wave = folder.file(QStringLiteral("b.wav"));
    EXPECT_EQ(AVISaveV(wave, nullptr, recordPercent, 1, &sound, nullptr), AVIERR_OK);
    const QJsonObject saved = media_probe::videoStream(output);
    EXPECT_EQ(saved.value("codec_name").toString(), QLatin1String("mjpeg"));
    EXPECT_EQ(saved.value("nb_frames").toString(), QLatin1String("10"));
    EXPECT_TRUE(media_probe::audioStream(output).isEmpty());
    EXPECT_EQ(media_probe::audioStream(wave).value("codec_name").toString(),
              QLatin1String("pcm_s16le"));
    EXPECT_EQ(media_probe::container(wave).value("format_name").toString(), QLatin1String("wav"));

    // A callback that asks to stop ends the save with the user's abort.
    stopSaving = true;
    EXPECT_EQ(AVISaveV(folder.file(QStringLiteral("c.avi")), nullptr, recordPercent, 1, &compressed,
                       optionList),
              AVIERR_USERABORT);

    AVIStreamRelease(compressed);
    AVIStreamRelease(video);
    AVIStreamRelease(sound);
    AVIFileRelease(file);
    EXPECT_EQ(AVIFileOpen(&file, folder.file(QStringLiteral("missing.avi")), OF_SHARE_DENY_WRITE),
              AVIERR_FILEOPEN);
}
