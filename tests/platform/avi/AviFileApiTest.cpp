// The AVI file calls write movies that FFmpeg's own tools read back as written: frame count,
// size, frame rate, compressor, and the pixels the right way up.
#include "platform/avi/AviFileApi.h"
#include "platform/ui/DialogSeam.h"
#include "tests/platform/avi/MovieFixtures.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

using namespace avi;

using movie_fixtures::Bitmap;
using movie_fixtures::largestDifference;

namespace {

// A bitmap whose rows are told apart by colour: row r (counted from the top) has blue r*40,
// green the frame's number * 50 and red 200, so a picture upside down shows at once.
Bitmap rowBitmap(int width, int height, int frame, int bitCount = 24) {
    // The palette case leaves the frame number out: each pixel holds its row as a colour index,
    // and the table turns that index into the row's colour. The caller sees the same blue steps as
    // with 24 or 32 bits.
    if (bitCount == 8) {
        // Colour r: blue r*40, green 0, red 200.
        std::vector<QColor> table;
        // The mask keeps blue between 0 and 255, the range QColor accepts, and wraps just as the
        // byte cast below does. Row 7 gives 7 * 40 = 280, which becomes 24 in both cases.
        for (int colour = 0; colour < 256; ++colour)
            table.emplace_back(200, 0, (colour * 40) & 0xFF);
        return movie_fixtures::paletteBitmap(width, height, 8, table, [](int, int y) { return y; });
    }
    // Red and green come from the solid fill, so the loop below only has to overwrite the blue
    // byte of each pixel.
    Bitmap b = movie_fixtures::solidBitmap(width, height, QColor(200, frame * 50, 0), bitCount);
    // Rows of a DIB are padded to a multiple of four bytes. At width 5 and 24 bits, (120 + 31) /
    // 32 is 4, so the stride is 16 bytes for 15 bytes of pixels.
    const int stride = ((width * bitCount + 31) / 32) * 4;
    // File row 0 is the bottom of the picture, so the row number is turned round before it is
    // coloured. With height 4, file row 0 gets blue 120 and file row 3 gets 0. Blue is the first
    // byte of a pixel, hence no offset is added to x * bitCount / 8.
    for (int fileRow = 0; fileRow < height; ++fileRow)
        for (int x = 0; x < width; ++x)
            b.bits[static_cast<std::size_t>(fileRow * stride + x * bitCount / 8)] =
                static_cast<std::uint8_t>((height - 1 - fileRow) * 40);
    return b;
}

// The frame rate is dwRate / dwScale, so with a scale of 1 the rate is simply frames per second.
// The rectangle starts at 0, 0, which makes its right and bottom edges equal to the width and
// height.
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
HRESULT writeAtElevenPerSecond(const QString &path, const std::vector<Bitmap> &frames,
                               const QString &compressor) {
    // The 11 is the frame rate, which WrittenMoviesReadBackAsWritten expects to find again as
    // 11/1.
    return movie_fixtures::writeMovie(path, frames, compressor, std::nullopt, {}, 11);
}

// Top-down RGB of the first frame as the bitmaps describe it.
QByteArray expectedFirstFrame(int width, int height) {
    // This repeats the colour rule of rowBitmap for frame 0, where green is 0, in R, G, B order
    // and without row padding. Row 3 is 200, 0, 120. A change to the colours in rowBitmap has to
    // be made here too.
    QByteArray rgb;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // 200 does not fit a signed char, but the cast keeps the bit pattern, and that is what
            // a comparison of bytes needs.
            rgb.append(static_cast<char>(200));
            rgb.append(static_cast<char>(0));
            rgb.append(static_cast<char>(row * 40));
        }
    return rgb;
}

// What FFmpeg reports at error level or worse while it lives.
class FfmpegErrors {
public:
    // The log callback belongs to the whole process, so only one of these objects may live at a
    // time: a second would wipe the first one's texts, and its end would stop the collecting for
    // both. The old texts are cleared before the callback goes in, so nothing from an earlier test
    // is counted.
    FfmpegErrors() {
        std::lock_guard lock(mutex());
        texts().clear();
        av_log_set_callback(&collect);
    }
    // This puts back FFmpeg's default logger, not whichever callback was set before. The texts
    // stay until the next object clears them.
    ~FfmpegErrors() { av_log_set_callback(&av_log_default_callback); }
    FfmpegErrors(const FfmpegErrors &) = delete;
    FfmpegErrors &operator=(const FfmpegErrors &) = delete;

    // An empty result means nothing at error level was logged. The pieces are joined without a
    // separator, since FFmpeg's messages bring their own line ends and one line may arrive in
    // several calls.
    std::string reported() const {
        std::lock_guard lock(mutex());
        return texts().join(QString()).toStdString();
    }

private:
    // The mutex and the list are static because collect is a plain function that FFmpeg calls
    // without a pointer to this object. The lock is needed because codecs may log from threads of
    // their own.
    static std::mutex &mutex() {
        static std::mutex guard;
        return guard;
    }
    static QStringList &texts() {
        static QStringList seen;
        return seen;
    }
    static void collect(void *, int level, const char *format, va_list arguments) {
        // FFmpeg's levels grow as messages matter less, so a larger number than AV_LOG_ERROR is a
        // warning or mere information and is dropped, while fatal messages have smaller numbers
        // and pass.
        if (level > AV_LOG_ERROR) return;
        char text[1024];
        // A message longer than 1023 characters is cut, and still ends in a zero. Formatting needs
        // no lock, as the buffer is local to the call.
        std::vsnprintf(text, sizeof text, format, arguments);
        std::lock_guard lock(mutex());
        texts() << QString::fromLocal8Bit(text);
    }
};

// The video stream's format as the file stores it: its BITMAPINFOHEADER's width, height, bit
// count and compression (all 0 when the file has none).
struct StoredFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
};

StoredFormat storedFormat(const QString &path) {
    const QByteArray file = testing_support::readFile(path);
    // The first strf chunk found is taken as the video format, so the video stream has to come
    // before any other stream in the file.
    const qsizetype tag = file.indexOf("strf");
    StoredFormat format;
    // The tag and the chunk's size field take 8 bytes, and the fields read below end 20 bytes into
    // the header (16 + 4). A file cut off before that gives the zero format instead of a read past
    // its end.
    if (tag < 0 || file.size() < tag + 8 + 20) return format;
    const char *header = file.constData() + tag + 8;
    // The offsets are those of BITMAPINFOHEADER: width at 4, height at 8, bit count at 14,
    // compression at 16. The header may start at an address not aligned for integers, hence
    // memcpy. The bytes are taken as they lie, which suits a little-endian machine.
    std::memcpy(&format.width, header + 4, 4);
    std::memcpy(&format.height, header + 8, 4);
    std::memcpy(&format.bitCount, header + 14, 2);
    std::memcpy(&format.compression, header + 16, 4);
    return format;
}

} // namespace

// Each row of the table is written to a fresh folder through the API, then read back by the probe,
// so a mistake shared by this project's writer and reader cannot hide itself.
TEST(AviFileApi, WrittenMoviesReadBackAsWritten) {
    struct Row {
        const char *compressor;
        int bitCount;
        int width;
        const char *codec;
        // The largest difference allowed in any colour byte; 0 asks for the exact pixels.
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
        // Four rows have blue 0, 40, 80 and 120. Upside down, the top row would show 120 where 0
        // is expected, which is four times the MJPG tolerance of 30.
        const int height = 4;
        std::vector<Bitmap> frames;
        // The frame number stays 0 for all five, so green is 0 as expectedFirstFrame has it. The
        // pictures are alike, and this test therefore says nothing about frame order.
        for (int i = 0; i < 5; ++i)
            frames.push_back(rowBitmap(row.width, height, 0, row.bitCount));
        // The remaining checks read the file, so a failed write ends the test here instead of
        // giving a string of misleading failures.
        ASSERT_EQ(writeAtElevenPerSecond(path, frames, QString::fromLatin1(row.compressor)),
                  AVIERR_OK);
        const QJsonObject video = media_probe::videoStream(path);
        EXPECT_EQ(video.value("codec_name").toString(), QLatin1String(row.codec));
        EXPECT_EQ(video.value("width").toInt(), row.width);
        EXPECT_EQ(video.value("height").toInt(), height);
        // The probe's JSON carries the frame count as text, hence the comparison with a string.
        EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("5"));
        EXPECT_EQ(video.value("avg_frame_rate").toString(), QLatin1String("11/1"));
        EXPECT_LE(largestDifference(media_probe::decodedRgb(path, row.width, height),
                                    expectedFirstFrame(row.width, height)),
                  row.tolerance);
    }
}

// Bitmaps of 32 bits kept as full frames make the movie Windows makes of them: the header says
// 32 bits, no compression and rows bottom-up (a positive height), each frame the bitmap's bits.
// FFmpeg's writer takes it as a layout it knows, with no word of an unreadable file, and its
// reader gives every picture back, whichever way up the bitmaps came.
TEST(AviFileApi, FullFramesOf32BitsMakeAnOrdinaryMovie) {
    enum class Rows { BottomUp, TopDown };
    struct Row {
        int width;
        Rows rows;
    };
    // Pixels of four bytes need no row padding at any width, so odd widths such as 5 and 37 would
    // show up a writer that adds some or rounds the width.
    const Row rows[] = {{5, Rows::BottomUp}, {6, Rows::TopDown}, {37, Rows::BottomUp}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.width << (row.rows == Rows::TopDown ? ", top-down" : ", bottom-up"));
        testing_support::TempFolder folder;
        const QString path = folder.file(QStringLiteral("movie.avi"));
        const int height = 7;
        // pictures keeps the bottom-up originals as the reference, while frames holds what is
        // really written. Both row orders can then be compared with the same topDownRgb result.
        std::vector<Bitmap> pictures, frames;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            // Noise makes a shifted, mirrored or swapped pixel visible, which a plain colour would
            // hide. A seed of its own for each frame does the same for frames in the wrong order.
            pictures.push_back(movie_fixtures::noiseBitmap(row.width, height, seed, 32));
            frames.push_back(row.rows == Rows::TopDown
                                 ? movie_fixtures::topDownBitmap(pictures.back())
                                 : pictures.back());
        }
        {
            // The collector has to be in place before the writer starts, and the block ends it
            // before the file is probed, so only messages from writing count. If the ASSERT leaves
            // the test early, the destructor still restores the logger.
            const FfmpegErrors errors;
            ASSERT_EQ(writeAtElevenPerSecond(path, frames, QString()), AVIERR_OK);
            EXPECT_EQ(errors.reported(), "");
        }
        const StoredFormat format = storedFormat(path);
        EXPECT_EQ(format.width, row.width);
        // The height has to be plus 7 for top-down bitmaps as well, though a top-down DIB carries
        // a negative height: the writer must turn the rows and not just copy the header.
        EXPECT_EQ(format.height, height);
        EXPECT_EQ(format.bitCount, 32);
        EXPECT_EQ(format.compression, 0u); // BI_RGB
        const QJsonObject video = media_probe::videoStream(path);
        EXPECT_EQ(video.value("codec_name").toString(), QLatin1String("rawvideo"));
        EXPECT_EQ(video.value("pix_fmt").toString(), QLatin1String("bgra"));
        EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("3"));
        EXPECT_EQ(media_probe::decodeErrors(path), QString());
        const std::vector<QByteArray> decoded =
            movie_fixtures::decodedFrames(path, row.width, height);
        // This must be an ASSERT, because the loop indexes pictures by the number of decoded
        // frames.
        ASSERT_EQ(decoded.size(), pictures.size());
        for (std::size_t i = 0; i < decoded.size(); ++i)
            EXPECT_EQ(decoded[i], movie_fixtures::topDownRgb(pictures[i])) << "frame " << i;
    }
}

// Each refusal has its own error code, and a refused call must leave the file or stream usable:
// the stream that turns down a bad format takes a good one next.
TEST(AviFileApi, RefusesWhatItCannotWrite) {
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("movie.avi"));
    const std::vector<Bitmap> frames{rowBitmap(8, 8, 0)};
    EXPECT_EQ(writeAtElevenPerSecond(path, frames, QStringLiteral("ZZZZ")), AVIERR_NOCOMPRESSOR);

    PAVIFILE file = nullptr;
    EXPECT_EQ(
        AVIFileOpen(&file, folder.file(QStringLiteral("no/such/folder.avi")), OF_WRITE | OF_CREATE),
        AVIERR_FILEOPEN);
    // A failed open must leave no handle behind. The same variable is used for the next open.
    EXPECT_EQ(file, nullptr);

    ASSERT_EQ(AVIFileOpen(&file, path, OF_WRITE | OF_CREATE), AVIERR_OK);
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &video, videoHeader(8, 8, 5)), AVIERR_OK);
    Bitmap runLength = rowBitmap(8, 8, 0, 8);
    // Byte 16 of the header is the lowest byte of the compression field, so 1 turns an otherwise
    // valid 8-bit format into a run-length one.
    runLength.info[16] = 1; // BI_RLE8
    EXPECT_EQ(AVIStreamSetFormat(video, 0, runLength.info.data(),
                                 static_cast<std::int32_t>(runLength.info.size())),
              AVIERR_BADFORMAT);
    const Bitmap good = rowBitmap(8, 8, 0);
    ASSERT_EQ(
        AVIStreamSetFormat(video, 0, good.info.data(), static_cast<std::int32_t>(good.info.size())),
        AVIERR_OK);
    // An 8 by 8 picture of 24 bits needs 8 rows of 24 bytes, 192 in all. Offering 191 must be
    // refused, since a writer that trusted the format would read past the end of the buffer.
    EXPECT_EQ(AVIStreamWrite(video, 0, 1, good.bits.data(),
                             static_cast<std::int32_t>(good.bits.size() - 1), AVIIF_KEYFRAME),
              AVIERR_BADPARAM);
    // The stream is released before the file that it was created in.
    AVIStreamRelease(video);
    AVIFileRelease(file);
}

// A disk that fills while the AVI builder writes: the frame that does not fit is refused as a
// full disk, and the movie is still finished whole with the frames before it (its index, its
// length).
TEST(AviFileApi, FullDiskLeavesAFinishedMovie) {
    // At three bytes a pixel a frame of 160 by 120 takes 57,600 bytes, so 40 of them need
    // 2,304,000, more than twice the 1 << 20 given to the disk. Noise compresses badly, which lets
    // the MJPG run fill it too.
    std::vector<Bitmap> frames;
    for (unsigned seed = 1; seed <= 40; ++seed)
        frames.push_back(movie_fixtures::noiseBitmap(160, 120, seed));
    for (const QString &compressor : {QString(), QStringLiteral("MJPG")}) {
        SCOPED_TRACE(compressor.isEmpty() ? "full frames" : compressor.toStdString());
        // Each compressor gets a disk of its own, so the second run does not start on a full one.
        disk_limits::SmallDisk disk(1 << 20);
        // The skip leaves the whole test, not just this turn of the loop.
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const QString path = disk.file(QStringLiteral("built.avi"));
        EXPECT_EQ(writeMovie(path, frames, compressor), STG_E_MEDIUMFULL);
        EXPECT_EQ(media_probe::decodeErrors(path), QString());
        EXPECT_TRUE(media_probe::aviChunks(path).index);
        const int decoded = media_probe::decodedFrames(path);
        // The bounds show that the disk filled part way: some frames were written, but not all 40.
        EXPECT_GT(decoded, 2);
        EXPECT_LT(decoded, 40);
        // The count in the header must match the frames that can be decoded, so the refused frame
        // may not be counted.
        EXPECT_EQ(media_probe::videoStream(path).value("nb_frames").toString().toInt(), decoded);
        const std::vector<QByteArray> kept = movie_fixtures::decodedFrames(path, 160, 120);
        // Only full frames can be compared exactly, MJPG being lossy. The check for an empty list
        // keeps kept.size() - 1 from wrapping round. The last kept frame is the one most likely to
        // be cut short by the full disk.
        if (compressor.isEmpty() && !kept.empty()) {
            EXPECT_EQ(kept.back(), movie_fixtures::topDownRgb(frames[kept.size() - 1]));
        }
    }
}

// A new file only is created where no file has the name, in the same step as it is looked
// at: a second writer of the same name is refused and the first one's file is left whole.
TEST(AviFileApi, NewOnlyCreationNeverTakesAFileThatIsThere) {
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("movie.avi"));
    const Bitmap frame = rowBitmap(8, 8, 0);
    PAVIFILE first = nullptr;
    // The first writer stays open until after the second attempt, so the refusal is tested against
    // a file still being written.
    ASSERT_EQ(AVIFileOpen(&first, path, OF_WRITE | OF_CREATE | OF_CREATE_NEW), AVIERR_OK);
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(first, &video, videoHeader(8, 8, 5)), AVIERR_OK);
    ASSERT_EQ(AVIStreamSetFormat(video, 0, frame.info.data(),
                                 static_cast<std::int32_t>(frame.info.size())),
              AVIERR_OK);
    for (std::int32_t position = 0; position < 3; ++position)
        ASSERT_EQ(AVIStreamWrite(video, position, 1, frame.bits.data(),
                                 static_cast<std::int32_t>(frame.bits.size()), AVIIF_KEYFRAME),
                  AVIERR_OK);

    PAVIFILE second = nullptr;
    EXPECT_EQ(AVIFileOpen(&second, path, OF_WRITE | OF_CREATE | OF_CREATE_NEW),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(second, nullptr);
    // Releasing the stream and then the file finishes the movie, so this has to come before the
    // probe reads it.
    AVIStreamRelease(video);
    AVIFileRelease(first);
    EXPECT_EQ(media_probe::decodeErrors(path), QString());
    EXPECT_EQ(media_probe::decodedFrames(path), 3);

    // Without it, a writer replaces the file, as the AVI builder and recompression ask.
    testing_support::writeFile(folder.file(QStringLiteral("other.avi")), "older");
    ASSERT_EQ(AVIFileOpen(&second, folder.file(QStringLiteral("other.avi")), OF_WRITE | OF_CREATE),
              AVIERR_OK);
    AVIFileRelease(second);
    // No frame is written, so it is enough that the old text is gone.
    EXPECT_NE(testing_support::readFile(folder.file(QStringLiteral("other.avi"))), "older");
}

// A frame for a position the stream has passed is refused on its own: the frames around it
// stay in their places and the movie is finished whole, index and all.
TEST(AviFileApi, FrameAtAPassedPositionIsRefusedAndTheMovieStaysWhole) {
    for (const QString &compressor : {QString(), QStringLiteral("MJPG")}) {
        SCOPED_TRACE(compressor.isEmpty() ? "full frames" : compressor.toStdString());
        testing_support::TempFolder folder;
        const QString path = folder.file(QStringLiteral("slots.avi"));
        PAVIFILE file = nullptr;
        PAVISTREAM video = nullptr;
        PAVISTREAM compressed = nullptr;
        ASSERT_EQ(AVIFileOpen(&file, path, OF_WRITE | OF_CREATE), AVIERR_OK);
        ASSERT_EQ(AVIFileCreateStream(file, &video, videoHeader(16, 16, 10)), AVIERR_OK);
        AVICOMPRESSOPTIONS options;
        AVICOMPRESSOPTIONS *optionList[] = {&options};
        // The answer is queued before AVISaveOptions runs, because that call takes it in place of
        // a user. A result of 1 means accepted, and 0 means cancelled.
        ui::DialogSeam::push(compressor);
        ASSERT_EQ(AVISaveOptions(nullptr, 3, 1, &video, optionList), 1);
        ASSERT_EQ(AVIMakeCompressedStream(&compressed, video, &options), AVIERR_OK);
        const Bitmap frame = rowBitmap(16, 16, 1);
        ASSERT_EQ(AVIStreamSetFormat(compressed, 0, frame.info.data(),
                                     static_cast<std::int32_t>(frame.info.size())),
                  AVIERR_OK);
        // The same picture goes to whichever position is asked for, so the position alone decides
        // whether a write is accepted.
        const auto write = [&](std::int32_t position) {
            return AVIStreamWrite(compressed, position, 1, frame.bits.data(),
                                  static_cast<std::int32_t>(frame.bits.size()), AVIIF_KEYFRAME);
        };
        EXPECT_EQ(write(0), AVIERR_OK);
        // Jumping from 0 to 5 is allowed and leaves positions 1 to 4 as empty slots.
        EXPECT_EQ(write(5), AVIERR_OK);
        // After 5 has been written, 3 lies behind the stream and 5 is already taken. Both are
        // refused, and 6 must still be accepted afterwards.
        EXPECT_EQ(write(3), AVIERR_BADPARAM);
        EXPECT_EQ(write(5), AVIERR_BADPARAM);
        EXPECT_EQ(write(6), AVIERR_OK);
        // Finishing by an explicit call gives a result to check before the handles are released.
        EXPECT_EQ(AVIFileFinish(file), AVIERR_OK);
        AVIStreamRelease(compressed);
        AVIStreamRelease(video);
        AVIFileRelease(file);
        EXPECT_EQ(media_probe::decodeErrors(path), QString());
        const media_probe::AviChunks chunks = media_probe::aviChunks(path);
        EXPECT_TRUE(chunks.index);
        // Positions 0 to 6 make 7 chunks. Four of them, 1 to 4, are empty, which leaves the 3
        // pictures written at 0, 5 and 6; the refused writes add nothing.
        EXPECT_EQ(chunks.video, 7);
        EXPECT_EQ(chunks.video - chunks.emptyVideo, 3);
    }
}

// No format is ever set on the stream, so the size found in the finished file can only come from
// the header given to AVIFileCreateStream.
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
    // A missing nb_frames reads as 0 here as well, because an empty string converts to 0.
    EXPECT_EQ(stream.value("nb_frames").toString().toInt(), 0);
}

namespace {

// The progress callback receives only a percentage, so what it records and the wish to stop have
// to live outside it. A test must set both before it starts a save.
std::vector<std::int32_t> percentsSeen;
bool stopSaving = false;

std::int32_t recordPercent(std::int32_t percent) {
    percentsSeen.push_back(percent);
    // Any value but 0 asks the save to stop.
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
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a QString. A failure is recorded, and the caller carries on with the path.
    EXPECT_TRUE(ffmpeg.waitForFinished(30000));
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    return path;
}

} // namespace

// One source movie is taken through the reading calls, then its two streams are saved to separate
// files, and finally a save is stopped by its callback.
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
    // The index counts streams of the requested type, so video stream 1 would be a second video
    // stream, which the source does not have.
    EXPECT_EQ(AVIFileGetStream(file, &none, streamtypeVIDEO, 1), AVIERR_NODATA);
    EXPECT_EQ(AVIStreamStart(video), 0);
    EXPECT_EQ(AVIStreamLength(video), 10);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(video, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.rcFrame.right, 64);
    EXPECT_EQ(info.rcFrame.bottom, 48);

    // Frame 0 as a bottom-up 24-bit DIB, against FFmpeg's own decoding.
    Bitmap wanted = rowBitmap(64, 48, 0);
    // Only the header of wanted is handed over, as the format the reader should deliver; its
    // pixels play no part.
    PGETFRAME reader = AVIStreamGetFrameOpen(video, wanted.info.data());
    ASSERT_NE(reader, nullptr);
    const auto *dib = static_cast<const std::uint8_t *>(AVIStreamGetFrame(reader, 0));
    ASSERT_NE(dib, nullptr);
    QByteArray topDown;
    for (int row = 47; row >= 0; --row)
        for (int x = 0; x < 64; ++x) {
            // The pixels follow a header of 40 bytes, with no colour table at 24 bits. A row is 64
            // * 3 = 192 bytes, already a multiple of four. Counting rows down from 47 turns the
            // bottom-up picture over, and the three appends turn BGR into RGB.
            const std::uint8_t *bgr = dib + 40 + row * 192 + x * 3;
            topDown.append(static_cast<char>(bgr[2]));
            topDown.append(static_cast<char>(bgr[1]));
            topDown.append(static_cast<char>(bgr[0]));
        }
    EXPECT_LE(largestDifference(topDown, media_probe::decodedRgb(source, 64, 48)), 24);
    EXPECT_NE(AVIStreamGetFrame(reader, 9), nullptr);
    EXPECT_NE(AVIStreamGetFrame(reader, 2), nullptr); // back again
    // Ten frames are numbered 0 to 9, so 10 is the first position past the end.
    EXPECT_EQ(AVIStreamGetFrame(reader, 10), nullptr);
    AVIStreamGetFrameClose(reader);

    AVICOMPRESSOPTIONS options;
    options.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
    AVICOMPRESSOPTIONS *optionList[] = {&options};
    PAVISTREAM compressed = nullptr;
    ASSERT_EQ(AVIMakeCompressedStream(&compressed, video, &options), AVIERR_OK);
    const QString output = folder.file(QStringLiteral("b.avi"));
    // Both globals are reset so that the checks below see this save alone.
    percentsSeen.clear();
    stopSaving = false;
    EXPECT_EQ(AVISaveV(output, nullptr, recordPercent, 1, &compressed, optionList), AVIERR_OK);
    ASSERT_FALSE(percentsSeen.empty());
    EXPECT_EQ(percentsSeen.back(), 100);
    const QString wave = folder.file(QStringLiteral("b.wav"));
    // The sound goes out uncompressed without any options, and the .wav name has to yield a WAV
    // file, as the probe confirms below.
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
