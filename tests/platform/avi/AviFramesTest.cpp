// Frames read from movies by their place in the stream: a recording that dropped frames keeps
// every later frame where it was, in reading and in recompression; a movie of palette
// pictures keeps its colours after the reader seeks back to its start.
#include "platform/avi/AviFileApi.h"
#include "platform/media/MovieDecoder.h"
#include "tests/platform/avi/MovieFixtures.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QJsonObject>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>

using namespace avi;
using namespace movie_fixtures;

namespace {

constexpr int Width = 32;
constexpr int Height = 24;
constexpr int Slots = DroppedMovieSlots;

// EXPECT records a failed write without leaving the function, which has to return the path.
QString droppedFramesMovie(const QString &path, const QString &compressor) {
    EXPECT_EQ(writeDroppedFrames(path, compressor, Width, Height), AVIERR_OK);
    return path;
}

// A packed bottom-up 24-bit DIB as top-down RGB.
QByteArray dibRgb(const void *dib, int width, int height) {
    const auto *bits = static_cast<const std::uint8_t *>(dib) + 40;
    // The width in bytes is rounded up to a multiple of four. Width 32 gives 96 and needs no
    // padding, while width 5 would give 15 and be rounded up to 16.
    const int stride = ((width * 3 + 3) / 4) * 4;
    QByteArray rgb;
    for (int row = height - 1; row >= 0; --row)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t *bgr = bits + row * stride + x * 3;
            rgb.append(static_cast<char>(bgr[2]));
            rgb.append(static_cast<char>(bgr[1]));
            rgb.append(static_cast<char>(bgr[0]));
        }
    return rgb;
}

// Reading through pixel() resolves a palette and any channel order, so the result can be compared
// with decoded RGB whatever format the image has. QImage rows run from the top, so nothing is
// turned over here.
QByteArray imageRgb(const QImage &image) {
    QByteArray rgb;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            rgb.append(static_cast<char>(qRed(pixel)));
            rgb.append(static_cast<char>(qGreen(pixel)));
            rgb.append(static_cast<char>(qBlue(pixel)));
        }
    return rgb;
}

// Holds a movie open for reading. The constructor stops at the first failure and leaves the later
// handles null, so a test must check reader before it uses the movie.
struct OpenMovie {
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    PGETFRAME reader = nullptr;
    explicit OpenMovie(const QString &path, int width, int height) {
        if (AVIFileOpen(&file, path, OF_SHARE_DENY_WRITE) != AVIERR_OK) return;
        if (AVIFileGetStream(file, &video, streamtypeVIDEO, 0) != AVIERR_OK) return;
        // The bitmap only supplies the wanted size and 24-bit layout; its black pixels are not
        // used.
        const Bitmap wanted = solidBitmap(width, height, Qt::black);
        reader = AVIStreamGetFrameOpen(video, wanted.info.data());
    }
    // Handles are let go in the reverse order of opening, and those never opened are skipped.
    ~OpenMovie() {
        if (reader) AVIStreamGetFrameClose(reader);
        if (video) AVIStreamRelease(video);
        if (file) AVIFileRelease(file);
    }
    // Writes the whole video stream to a new file with the given compressor. It needs an open
    // video stream, and returns the first error met; the save is not tried if the compressed
    // stream cannot be made.
    HRESULT saveAs(const QString &output, const char *compressor) {
        AVICOMPRESSOPTIONS options;
        options.fccHandler = fourCC(compressor);
        AVICOMPRESSOPTIONS *optionList[] = {&options};
        PAVISTREAM compressed = nullptr;
        HRESULT result = AVIMakeCompressedStream(&compressed, video, &options);
        if (result == AVIERR_OK)
            result = AVISaveV(output, nullptr, nullptr, 1, &compressed, optionList);
        if (compressed) AVIStreamRelease(compressed);
        return result;
    }
    static FOURCC fourCC(const char *code) {
        // The code must be empty or at least four characters long, since four are read. Empty
        // gives 0, which stands for full frames.
        return *code ? mmioFOURCC(code[0], code[1], code[2], code[3]) : 0;
    }
};

} // namespace

TEST(AviFrames, DroppedFramesKeepEveryLaterFrameInItsPlace) {
    for (const char *compressor : {"", "MJPG"}) {
        SCOPED_TRACE(*compressor ? compressor : "full frames");
        testing_support::TempFolder folder;
        const QString source =
            droppedFramesMovie(folder.file(QStringLiteral("dropped.avi")), compressor);
        // The fixture is what a recorder leaves: twenty slots, sixteen pictures.
        ASSERT_EQ(media_probe::videoStream(source).value("nb_frames").toString(),
                  QLatin1String("20"));
        // Twenty slots with sixteen stored pictures leave four slots empty, so the checks below
        // really do cross dropped frames.
        ASSERT_EQ(storedPictures(source), 16);

        OpenMovie movie(source, Width, Height);
        ASSERT_NE(movie.reader, nullptr);
        EXPECT_EQ(AVIStreamLength(movie.video), Slots);
        // The order matters: first forwards, step by step and with jumps, to the last slot, then
        // back to 4 and 0, to the end again and back once more. A reader that counts pictures
        // instead of slots would drift after the first gap.
        for (int slot : {0, 1, 2, 3, 4, 5, 9, 10, 11, 17, 18, 19, 4, 0, 19, 18, 12}) {
            SCOPED_TRACE(slot);
            const void *dib = AVIStreamGetFrame(movie.reader, slot);
            ASSERT_NE(dib, nullptr);
            // The mean over the picture is compared with a tolerance, because MJPG does not keep
            // single pixels exact.
            EXPECT_TRUE(nearColour(meanColour(dibRgb(dib, Width, Height)), shownSlotColour(slot)));
        }
        EXPECT_EQ(AVIStreamGetFrame(movie.reader, Slots), nullptr);

        // Recompressed, the movie keeps its twenty frames and its two seconds.
        const QString output = folder.file(QStringLiteral("again.avi"));
        ASSERT_EQ(movie.saveAs(output, "MJPG"), AVIERR_OK);
        const QJsonObject video = media_probe::videoStream(output);
        EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("20"));
        // Twenty frames at ten a second last 2.0 seconds; losing the four empty slots would
        // shorten that to 1.6.
        EXPECT_DOUBLE_EQ(video.value("duration").toString().toDouble(), 2.0);
        const std::vector<QByteArray> frames = decodedFrames(output, Width, Height);
        ASSERT_EQ(frames.size(), std::size_t{Slots});
        for (int slot = 0; slot < Slots; ++slot)
            EXPECT_TRUE(nearColour(meanColour(frames[static_cast<std::size_t>(slot)]),
                                   shownSlotColour(slot)))
                << "slot " << slot;
    }
}

// The decoder is read once from start to end and then by position, which must both give the same
// slot numbering.
TEST(AviFrames, ThePlayerCountsFramesByTheirPlaceToo) {
    testing_support::TempFolder folder;
    const QString source = droppedFramesMovie(folder.file(QStringLiteral("dropped.avi")), "MJPG");
    media::MovieDecoder decoder;
    ASSERT_TRUE(decoder.open(source));
    EXPECT_EQ(decoder.frameCount(), Slots);
    for (int slot = 0; slot < Slots; ++slot) {
        const auto picture = decoder.nextFrame();
        ASSERT_TRUE(picture) << "slot " << slot;
        EXPECT_TRUE(nearColour(picture->pixelColor(Width / 2, Height / 2), shownSlotColour(slot)))
            << "slot " << slot;
    }
    // Reading past the last slot gives nothing, and frameAt must still work afterwards, so the
    // loop below also tests seeking back from the end.
    EXPECT_FALSE(decoder.nextFrame());
    for (int slot : {19, 18, 10, 3, 11}) {
        const auto picture = decoder.frameAt(slot);
        ASSERT_TRUE(picture) << "slot " << slot;
        EXPECT_TRUE(nearColour(picture->pixelColor(Width / 2, Height / 2), shownSlotColour(slot)))
            << "slot " << slot;
    }
}

TEST(AviFrames, PaletteMoviesKeepTheirColours) {
    testing_support::TempFolder folder;
    const QString source = folder.file(QStringLiteral("pal8.avi"));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                  "-pix_fmt", "pal8", "-c:v", "rawvideo", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    // If FFmpeg had stored another pixel format, the test would pass without ever touching a
    // palette.
    ASSERT_EQ(media_probe::videoStream(source).value("pix_fmt").toString(), QLatin1String("pal8"));
    const std::vector<QByteArray> expected = decodedFrames(source, 64, 48);
    ASSERT_EQ(expected.size(), 10u);
    // A reference that lost its palette would be black, and black frames from the reader would
    // then match it.
    ASSERT_GT(meanColour(expected[0]).lightness(), 60); // FFmpeg itself shows colours

    {
        OpenMovie movie(source, 64, 48);
        ASSERT_NE(movie.reader, nullptr);
        // Going from 7 to 2 forces the reader back, after which the palette must still be there.
        // Looking up palette colours loses nothing, so the pixels must be equal.
        for (int frame : {0, 7, 2}) {
            SCOPED_TRACE(frame);
            const void *dib = AVIStreamGetFrame(movie.reader, frame);
            ASSERT_NE(dib, nullptr);
            EXPECT_EQ(dibRgb(dib, 64, 48), expected[static_cast<std::size_t>(frame)]);
        }
        struct Row {
            const char *compressor;
            int tolerance;
        };
        // Full frames must return the first picture exactly. MJPG may differ by up to 60 in a
        // colour byte, and the PSNR check then guards against a picture that is poor overall.
        for (const Row row : {Row{"", 0}, Row{"MJPG", 60}}) {
            SCOPED_TRACE(*row.compressor ? row.compressor : "full frames");
            // An empty compressor gives out.avi and the other outMJPG.avi, so neither save
            // overwrites the other.
            const QString output = folder.file(QStringLiteral("out%1.avi").arg(row.compressor));
            ASSERT_EQ(movie.saveAs(output, row.compressor), AVIERR_OK);
            const std::vector<QByteArray> saved = decodedFrames(output, 64, 48);
            ASSERT_EQ(saved.size(), 10u);
            EXPECT_LE(largestDifference(saved[0], expected[0]), row.tolerance);
            EXPECT_GT(psnr(output, source, QStringLiteral("rgb24")), 30);
        }
    }

    // The player's decoder is held to the same frames in the same order, including the step back
    // from 7 to 2.
    media::MovieDecoder player;
    ASSERT_TRUE(player.open(source));
    for (int frame : {0, 7, 2}) {
        const auto shown = player.frameAt(frame);
        ASSERT_TRUE(shown) << "frame " << frame;
        EXPECT_EQ(imageRgb(*shown), expected[static_cast<std::size_t>(frame)]) << "frame " << frame;
    }
}
