// The recorder's file writer fed frames directly, with no capture and no real time: long runs
// at every frame rate, and disks and files that run out of room.
#include "platform/capture/AviWriter.h"
#include "DiskLimits.h"
#include "MediaProbe.h"
#include "platform/avi/Compressors.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

using namespace capture;

namespace {

Frame shadedFrame(int width, int height, int shade) {
    Frame frame = allocateFrame(width, height);
    std::memset(const_cast<std::uint8_t *>(frame.bits.get()), shade,
                static_cast<size_t>(frame.byteCount()));
    return frame;
}

QString exactFrameRate(std::uint32_t microSecondsPerFrame) {
    const std::uint32_t common = std::gcd(1000000u, microSecondsPerFrame);
    return QStringLiteral("%1/%2").arg(1000000u / common).arg(microSecondsPerFrame / common);
}

WAVEFORMATEX monoSound() {
    WAVEFORMATEX format;
    format.nChannels = 1;
    format.wBitsPerSample = 8;
    format.nSamplesPerSec = 11025;
    return format;
}

// Frames of 64 x 48 at 10 per second, each with its tenth of a second of sound when asked,
// until the writer refuses one; the number of frames it took.
std::int64_t writeUntilRefused(AviWriter &writer, bool sound) {
    const Frame frame = shadedFrame(64, 48, 120);
    const QByteArray samples(1102, char(0x80));
    for (std::int64_t slot = 0; slot < 100000; ++slot) {
        if (sound && !writer.writeSound(samples)) return slot;
        if (!writer.writeFrame(frame, slot)) return slot;
    }
    return -1;
}

struct Case {
    const char *what;
    const char *codec;
    bool sound;
};
const Case Cases[] = {
    {"uncompressed", "", false},
    {"motion jpeg", "mjpeg", false},
    {"uncompressed with sound", "", true},
};

// What every kept file must be: under its own name, every frame in it decoding.
void expectWholeMovie(const QString &movie, std::int64_t frames) {
    ASSERT_TRUE(QFileInfo(movie).isFile()) << movie.toStdString();
    ASSERT_GT(QFileInfo(movie).size(), 0);
    EXPECT_FALSE(QFile::exists(movie + ".part"));
    EXPECT_EQ(media_probe::aviChunks(movie).video, frames);
    EXPECT_EQ(media_probe::videoStream(movie)["nb_frames"].toString().toLongLong(), frames);
    EXPECT_EQ(media_probe::decodedFrames(movie), frames);
    EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
}

} // namespace

// Frames three in a row every 997 slots over four hours, the slots between them left empty:
// every frame keeps its slot, so the file has exactly as many frames as slots and the exact
// frame rate, whatever rate the encoder's time base can only come near.
static void expectEveryRateKeepsItsSlots(const char *codec) {
    testing_support::TempFolder folder;
    const Frame frame = shadedFrame(16, 16, 90);
    constexpr std::int64_t Seconds = 4 * 3600;
    for (int rate = 1; rate <= 40; ++rate) {
        SCOPED_TRACE(std::to_string(rate) + " fps");
        const auto microSecondsPerFrame = static_cast<std::uint32_t>(std::lround(1e6 / rate));
        const QString movie = folder.file(QStringLiteral("long.avi"));
        AviWriter writer;
        ASSERT_TRUE(writer.open(movie, 16, 16, microSecondsPerFrame, codec))
            << writer.errorText().toStdString();
        const std::int64_t slots = Seconds * rate;
        for (std::int64_t burst = 0; burst < slots; burst += 997)
            for (std::int64_t slot = burst; slot < std::min(burst + 3, slots); ++slot)
                ASSERT_TRUE(writer.writeFrame(frame, slot))
                    << slot << ": " << writer.errorText().toStdString();
        ASSERT_TRUE(writer.writeFrame(frame, slots - 1));
        ASSERT_TRUE(writer.finish()) << writer.errorText().toStdString();
        const QJsonObject stream = media_probe::videoStream(movie);
        EXPECT_EQ(stream["nb_frames"].toString().toLongLong(), slots);
        EXPECT_EQ(stream["avg_frame_rate"].toString().toStdString(),
                  exactFrameRate(microSecondsPerFrame).toStdString());
        EXPECT_EQ(media_probe::aviChunks(movie).video, slots);
        QFile::remove(movie);
    }
}

TEST(AviWriter, MotionJpegFramesKeepTheirSlotsThroughALongRecordingAtEveryRate) {
    expectEveryRateKeepsItsSlots("mjpeg");
}

TEST(AviWriter, Mpeg4FramesKeepTheirSlotsThroughALongRecordingAtEveryRate) {
    expectEveryRateKeepsItsSlots("mpeg4");
}

// The room for the index is reserved as the file grows, so the disk filling up stops the
// writing before the frame that does not fit, and every frame before it is kept and indexed.
TEST(AviWriter, ADiskThatFillsUpKeepsEveryFrameWrittenWithItsIndex) {
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.what);
        disk_limits::SmallDisk disk(2 * 1024 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const QString movie = disk.file("full.avi");
        const WAVEFORMATEX sound = monoSound();
        AviWriter writer;
        ASSERT_TRUE(writer.open(movie, 64, 48, 100000, c.codec, c.sound ? &sound : nullptr));
        const std::int64_t taken = writeUntilRefused(writer, c.sound);
        ASSERT_GT(taken, 10);
        EXPECT_EQ(writer.stopReason(), "disk full");
        EXPECT_FALSE(writer.writeFrame(shadedFrame(64, 48, 1), taken + 1)); // stays stopped
        ASSERT_TRUE(writer.finish()) << writer.errorText().toStdString();
        EXPECT_EQ(writer.framesInFile(), taken);
        expectWholeMovie(movie, taken);
        EXPECT_TRUE(media_probe::aviChunks(movie).index);
        if (c.sound) {
            EXPECT_GT(media_probe::aviChunks(movie).sound, taken / 2);
        }
    }
}

// A write refused all the same (here by a file size limit) leaves the file as it was before
// that write: it is cut after its last whole frame and kept without an index.
TEST(AviWriter, AFailedWriteKeepsTheFramesBeforeItWithoutAnIndex) {
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder folder;
        const QString movie = folder.file("limited.avi");
        const WAVEFORMATEX sound = monoSound();
        AviWriter writer;
        ASSERT_TRUE(writer.open(movie, 64, 48, 100000, c.codec, c.sound ? &sound : nullptr));
        std::int64_t taken = 0;
        bool finished = false;
        {
            const disk_limits::FileSizeLimit limit(300 * 1024);
            taken = writeUntilRefused(writer, c.sound);
            finished = writer.finish();
        }
        ASSERT_GT(taken, 10);
        EXPECT_EQ(writer.stopReason(), "file too large");
        ASSERT_TRUE(finished) << writer.errorText().toStdString();
        // With sound, frames still waiting to be interleaved with it are lost with the write.
        EXPECT_LE(writer.framesInFile(), taken);
        EXPECT_GT(writer.framesInFile(), c.sound ? taken / 2 : taken - 1);
        expectWholeMovie(movie, writer.framesInFile());
        EXPECT_FALSE(media_probe::aviChunks(movie).index);
    }
}

TEST(AviWriter, AFileWithNoRoomForOneFrameIsNotKept) {
    testing_support::TempFolder folder;
    const QString movie = folder.file("nothing.avi");
    AviWriter writer;
    ASSERT_TRUE(writer.open(movie, 320, 240, 100000));
    {
        const disk_limits::FileSizeLimit limit(64 * 1024);
        EXPECT_FALSE(writer.writeFrame(shadedFrame(320, 240, 7), 0));
        EXPECT_FALSE(writer.finish());
    }
    EXPECT_EQ(writer.stopReason(), "file too large");
    EXPECT_EQ(writer.framesInFile(), 0);
    EXPECT_FALSE(QFile::exists(movie));
    EXPECT_FALSE(QFile::exists(movie + ".part"));
}

// A second copy of a program recording under the same name while the first still records: the
// second is refused and told why, and the first's movie is whole with every frame. A part file
// that no one writes any more (left by a program that died) is replaced as before.
TEST(AviWriter, ARecordingUnderwayKeepsItsFileFromASecondRecordingOfTheSameName) {
    testing_support::TempFolder folder;
    const QString movie = folder.file("capture.avi");
    {
        QFile leftover(movie + ".part");
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("left by a recorder that died");
    }
    AviWriter first;
    ASSERT_TRUE(first.open(movie, 64, 48, 100000)) << first.errorText().toStdString();
    for (int slot = 0; slot < 5; ++slot)
        ASSERT_TRUE(first.writeFrame(shadedFrame(64, 48, 40), slot));

    AviWriter second;
    EXPECT_FALSE(second.open(movie, 64, 48, 100000));
    EXPECT_TRUE(second.errorText().contains("another program is writing it"))
        << second.errorText().toStdString();
    EXPECT_FALSE(second.finish());

    for (int slot = 5; slot < 10; ++slot)
        ASSERT_TRUE(first.writeFrame(shadedFrame(64, 48, 40), slot));
    ASSERT_TRUE(first.finish()) << first.errorText().toStdString();
    expectWholeMovie(movie, 10);
}

namespace {

// The first picture of a movie as ffmpeg decodes it, top row first, 3 bytes a pixel BGR.
QByteArray firstPicture(const QString &movie) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", movie, "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "bgr24", "-"});
    ffmpeg.waitForFinished(30000);
    return ffmpeg.readAllStandardOutput();
}

// The frame's rows top first, without their padding: what a decoder gives back.
QByteArray rowsTopFirst(const Frame &frame) {
    QByteArray rows;
    for (int y = frame.height - 1; y >= 0; --y)
        rows.append(reinterpret_cast<const char *>(frame.bits.get()) + y * frame.stride(),
                    frame.width * 3);
    return rows;
}

double psnr(const QByteArray &a, const QByteArray &b) {
    double squares = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
        squares += d * d;
    }
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (squares / double(a.size())));
}

} // namespace

TEST(AviWriter, RecordingsKeepThePictureAtTheCompressorsQuality) {
    // A smooth picture with detail in every channel, as a camera gives.
    Frame frame = allocateFrame(96, 64);
    auto *bits = const_cast<std::uint8_t *>(frame.bits.get());
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            std::uint8_t *pixel = bits + y * frame.stride() + x * 3;
            pixel[0] = std::uint8_t(x * 2 + y);
            pixel[1] = std::uint8_t(128 + 100 * std::sin(x / 9.0));
            pixel[2] = std::uint8_t(y * 3);
        }
    struct Row {
        const char *codec;
        double leastPsnr;
    } const rows[] = {{"huffyuv", 99},
                      {"ffv1", 99},
                      {"mjpeg", 40},
                      {"mpeg4", 35}}; // mpeg4 keeps colour at half size
    testing_support::TempFolder folder;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.codec);
        const QString movie = folder.file(QString("%1.avi").arg(r.codec));
        AviWriter writer;
        ASSERT_TRUE(writer.open(movie, frame.width, frame.height, 100000, r.codec))
            << writer.errorText().toStdString();
        for (int slot = 0; slot < 3; ++slot)
            ASSERT_TRUE(writer.writeFrame(frame, slot));
        ASSERT_TRUE(writer.finish()) << writer.errorText().toStdString();
        const QByteArray decoded = firstPicture(movie);
        ASSERT_EQ(decoded.size(), frame.width * frame.height * 3);
        EXPECT_GE(psnr(decoded, rowsTopFirst(frame)), r.leastPsnr);
    }
}

// A camera may hand its frames over in the buffer it maps, which ends with the last row: every
// compressor reads them within their bytes, and the movie is the one the same frames make from
// anywhere else.
TEST(AviWriter, EveryCompressorReadsTheFramesWithinTheirBytes) {
    std::vector<QString> codecs{QString()};
    for (const avi::Compressor &compressor : avi::availableCompressors())
        if (compressor.encoder) codecs.push_back(QString::fromLatin1(compressor.encoder));
    testing_support::TempFolder folder;
    const QString anywhere = folder.file(QStringLiteral("anywhere.avi"));
    const QString guarded = folder.file(QStringLiteral("guarded.avi"));
    // A camera's size, whose rows need no padding, and a small one whose rows do.
    for (const QSize size : {QSize(320, 240), QSize(38, 21)}) {
        Frame frame = allocateFrame(size.width(), size.height());
        std::mt19937 noise(7);
        auto *bits = const_cast<std::uint8_t *>(frame.bits.get());
        for (int i = 0; i < frame.byteCount(); ++i)
            bits[i] = static_cast<std::uint8_t>(noise());
        const testing_support::GuardedBuffer mapped(
            {frame.bits.get(), static_cast<std::size_t>(frame.byteCount())});
        Frame mappedFrame = frame;
        mappedFrame.bits = std::shared_ptr<const std::uint8_t>(mapped.data(), [](auto *) {});
        for (const QString &codec : codecs) {
            SCOPED_TRACE(testing::Message()
                         << (codec.isEmpty() ? "uncompressed" : codec.toStdString()) << ", "
                         << size.width() << "x" << size.height());
            for (const auto &[path, source] :
                 {std::pair{anywhere, frame}, {guarded, mappedFrame}}) {
                AviWriter writer;
                ASSERT_TRUE(writer.open(path, size.width(), size.height(), 100000, codec))
                    << writer.errorText().toStdString();
                for (int slot = 0; slot < 2; ++slot)
                    ASSERT_TRUE(writer.writeFrame(source, slot))
                        << writer.errorText().toStdString();
                ASSERT_TRUE(writer.finish()) << writer.errorText().toStdString();
            }
            EXPECT_EQ(testing_support::readFile(guarded), testing_support::readFile(anywhere));
        }
    }
}

// A recording of an odd width, whose colour the MPEG-4 family takes in pairs of pixels: the same
// frames make the same movie byte for byte, however the memory was used meanwhile (here by
// another recording).
TEST(AviWriter, TheSameFramesMakeTheSameMovieAtOddWidths) {
    const auto noiseFrame = [](int width, unsigned seed) {
        Frame frame = allocateFrame(width, 21);
        std::mt19937 noise(seed);
        auto *bits = const_cast<std::uint8_t *>(frame.bits.get());
        for (int i = 0; i < frame.byteCount(); ++i)
            bits[i] = static_cast<std::uint8_t>(noise());
        return frame;
    };
    testing_support::TempFolder folder;
    const QString first = folder.file(QStringLiteral("first.avi"));
    const QString between = folder.file(QStringLiteral("between.avi"));
    const QString again = folder.file(QStringLiteral("again.avi"));
    for (const char *codec : {"mpeg4", "msmpeg4v2", "msmpeg4"}) {
        for (const int width : {37, 13}) {
            SCOPED_TRACE(testing::Message() << codec << ", " << width << "x21");
            for (const auto &[path, seed] : {std::pair{first, 1u}, {between, 10u}, {again, 1u}}) {
                AviWriter writer;
                ASSERT_TRUE(writer.open(path, width, 21, 100000, codec))
                    << writer.errorText().toStdString();
                for (int slot = 0; slot < 3; ++slot)
                    ASSERT_TRUE(writer.writeFrame(noiseFrame(width, seed + slot), slot))
                        << writer.errorText().toStdString();
                ASSERT_TRUE(writer.finish()) << writer.errorText().toStdString();
            }
            EXPECT_EQ(testing_support::readFile(again), testing_support::readFile(first));
        }
    }
}
