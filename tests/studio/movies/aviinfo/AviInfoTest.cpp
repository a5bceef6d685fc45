/*
 * Checks the INFO list of texts that goes into AVI movies, first as bytes and then in files on
 * disk. AviInfoList turns six texts into the chunk list, WriteAviInfo puts such a list into a
 * movie, and the file tests compare the result with what AviInfoList returns for the same texts.
 * Movies come from a capture of the test card, from a sparse file with nothing but a header, or
 * from a few hand-made chunks. Expected sizes follow the RIFF rule that a size field leaves out
 * its own 8-byte header and the pad byte after odd data.
 */
#include "common/msvideo/MSVIDEO.h"
#include "studio/movies/AviFile.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QWidget>
#include <QtEndian>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// RIFF stores sizes low byte first whatever the machine's byte order: le32(88) gives the bytes 58
// 00 00 00 in hex.
QByteArray le32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The size field sits in bytes 4 to 7, right after the "RIFF" tag, so the file must hold at least
// 8 bytes. The open is checked with EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
quint32 riffSizeOf(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    file.seek(4);
    return qFromLittleEndian<quint32>(file.read(4).constData());
}

// A file that claims to be an AVI of the given RIFF size: header, then a hole up to the size.
QString sparseAvi(const TempFolder &folder, quint32 riffSize) {
    const QString path = folder.file("big.avi");
    writeFile(path, "RIFF" + le32(riffSize) + "AVI ");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    // The claimed size leaves out the 8 bytes of tag and size, hence the + 8. Widening comes
    // before the addition because a 32-bit sum would wrap for sizes from 0xFFFFFFF8 up.
    EXPECT_TRUE(file.resize(qint64{riffSize} + 8));
    return path;
}

// Records a real second of the test card through the studio's wrappers.
QString recordedMovie(const TempFolder &folder) {
    // This is set for the whole process and stays set after the return.
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    QWidget form;
    const win::HWND window = msvideo::CapCreateWindow(win::handleOf(&form));
    EXPECT_TRUE(msvideo::CapDriverConnect(window, 0));
    const QString movie = folder.file("movie.avi");
    EXPECT_TRUE(msvideo::CapFileSetCaptureFile(window, movie));
    msvideo::CAPTUREPARMS parms;
    // Reading the setup first keeps the fields not set below at their current values. 100000
    // microseconds per frame is 10 frames a second, so the 1 second limit gives the 10 frames the
    // tests count on. Callers read the file as soon as this returns, so the capture must run
    // within the call, which a zero fYield asks for.
    msvideo::CapCaptureGetSetup(window, parms);
    parms.dwRequestMicroSecPerFrame = 100000;
    parms.fLimitEnabled = 1;
    parms.wTimeLimit = 1;
    parms.fYield = 0;
    msvideo::CapCaptureSetSetup(window, parms);
    EXPECT_TRUE(msvideo::CapCaptureSequence(window));
    msvideo::CapDriverDisconnect(window);
    return movie;
}

} // namespace

TEST(AviInfo, EmptyTextsGiveTheNinetySixBytesOfTheExample) {
    // 12 bytes of list header, six empty texts of 10 bytes each and 24 bytes of INAM make 96; the
    // size field holds 96 - 8 = 88. An empty text still has its terminating zero, so its chunk
    // size is 1 and a pad byte follows. INAM counts 14 letters and the zero, 15, and is padded to
    // 16.
    QByteArray expected = "LIST" + le32(88) + "INFO";
    for (const char *id : {"ICOP", "IART", "ICMT"})
        expected += QByteArray(id) + le32(1) + QByteArray(2, '\0');
    expected += "INAM" + le32(15) + QByteArray("Video Morvanel") + QByteArray(2, '\0');
    for (const char *id : {"IPRD", "ISBJ", "ISRC"})
        expected += QByteArray(id) + le32(1) + QByteArray(2, '\0');
    ASSERT_EQ(expected.size(), 96);
    EXPECT_EQ(AviInfoList({}), expected);
}

TEST(AviInfo, TextsGoInTheirChunksPaddedToEvenOffsets) {
    struct Row {
        QString text;
        QByteArray chunk;
    };
    // The chunk size counts the text and its zero but not the pad: "abc" gives 4 and no pad, "ab"
    // gives 3 and one pad byte. The third row expects Windows-1252 bytes, with a question mark for
    // the character that code page lacks. Lengths are passed explicitly because the data contains
    // zero bytes.
    const Row rows[] = {
        {"abc", "ICOP" + le32(4) + QByteArray("abc\0", 4)},
        {"ab", "ICOP" + le32(3) + QByteArray("ab\0\0", 4)},
        {QString::fromUtf8("€ü中"), "ICOP" + le32(4) + QByteArray("\x80\xFC?\0", 4)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        AviInfoTexts texts;
        texts.copyright = row.text;
        const QByteArray list = AviInfoList(texts);
        EXPECT_EQ(list.mid(12, row.chunk.size()), row.chunk);
        EXPECT_EQ(qFromLittleEndian<quint32>(list.constData() + 4), list.size() - 8);
        // Finding the next tag right here proves that the pad byte was written, and written once.
        EXPECT_EQ(list.mid(12 + row.chunk.size(), 4), "IART");
    }
    AviInfoTexts all{"c", "a", "subject", "product", "source", "comments"};
    const QByteArray list = AviInfoList(all);
    EXPECT_TRUE(list.contains(QByteArray("ISBJ") + le32(8) + QByteArray("subject\0", 8)));
    EXPECT_TRUE(list.contains(QByteArray("ICMT") + le32(9) + QByteArray("comments\0\0", 10)));
    EXPECT_TRUE(list.endsWith(QByteArray("ISRC") + le32(7) + QByteArray("source\0\0", 8)));
}

TEST(AviInfo, ARecordedMovieKeepsPlayingAndCarriesTheList) {
    TempFolder folder;
    const QString movie = recordedMovie(folder);
    const QByteArray before = readFile(movie);
    ASSERT_GT(before.size(), 12);
    const int frames = media_probe::videoStream(movie)["nb_frames"].toString().toInt();
    EXPECT_EQ(frames, 10);

    ASSERT_TRUE(WriteAviInfo(movie, "(c) us", "me", "tests", "rivo2", "test card", "fine"));
    const QByteArray list = AviInfoList({"(c) us", "me", "tests", "rivo2", "test card", "fine"});
    const QByteArray after = readFile(movie);
    EXPECT_EQ(after.size(), before.size() + list.size());
    // The comparison starts at byte 12 because the RIFF size in bytes 4 to 7 has to change when
    // the list is appended.
    EXPECT_EQ(after.mid(12, before.size() - 12), before.mid(12)); // the movie itself untouched
    EXPECT_EQ(after.right(list.size()), list);
    EXPECT_EQ(riffSizeOf(movie), static_cast<quint32>(after.size() - 8));

    const QJsonObject stream = media_probe::videoStream(movie);
    EXPECT_EQ(stream["nb_frames"].toString().toInt(), frames);
    EXPECT_EQ(media_probe::decodedRgb(movie, 320, 240).size(), 320 * 240 * 3);
}

TEST(AviInfo, SizesStayExactForLargeFilesAndRepeatedLists) {
    TempFolder folder;
    // The claimed size is odd, yet the expected totals leave no room for a pad byte between the
    // old end and the list. The second call appends another list instead of replacing the first.
    const QString path = sparseAvi(folder, 123456789);
    ASSERT_TRUE(WriteAviInfo(path, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(riffSizeOf(path), 123456789u + 96u);
    ASSERT_TRUE(WriteAviInfo(path, "x", {}, {}, {}, {}, {}));
    EXPECT_EQ(riffSizeOf(path), 123456789u + 96u + 96u); // "x": chunk size 2, no pad
    EXPECT_EQ(QFile(path).size(), 123456789 + 8 + 192);
}

// Without room in its header (here none at all), the list goes at the end of the last chunk.
TEST(AviInfo, AMovieContinuedInAvixChunksWithoutRoomInItsHeaderGetsTheListInItsLastChunk) {
    TempFolder folder;
    const QString path = folder.file("long.avi");
    // The sizes are 4 + 8 = 12 for the form type and an empty LIST, 4 + 3 = 7 for the second chunk
    // and 4 + 4 = 8 for the third. The pad after the 7 is not counted, so a walk that forgets it
    // would miss the third chunk by one byte.
    const QByteArray first = "RIFF" + le32(12) + "AVI " + "LIST" + le32(0);
    const QByteArray second = "RIFF" + le32(7) + "AVIX" + QByteArray("abc") + '\0'; // padded
    const QByteArray third = "RIFF" + le32(8) + "AVIX" + QByteArray("defg");
    writeFile(path, first + second + third);
    ASSERT_TRUE(WriteAviInfo(path, {}, {}, {}, {}, {}, {}));
    const QByteArray after = readFile(path);
    EXPECT_EQ(after.left(first.size() + second.size()), first + second);
    const qint64 thirdAt = first.size() + second.size();
    // Only the last chunk grows, from 8 to 104; its 16 old bytes stay in place and the list
    // follows them.
    EXPECT_EQ(after.mid(thirdAt + 4, 4), le32(8 + 96));
    EXPECT_EQ(after.mid(thirdAt + 8, 8), "AVIXdefg");
    EXPECT_EQ(after.mid(thirdAt + 16), AviInfoList({}));
}

TEST(AviInfo, RefusesFilesItWouldDamage) {
    TempFolder folder;
    const QString missing = folder.file("missing.avi");
    EXPECT_FALSE(WriteAviInfo(missing, {}, {}, {}, {}, {}, {}));
    EXPECT_FALSE(QFile::exists(missing)); // not created by the attempt

    struct Row {
        const char *what;
        QByteArray content;
    };
    // Each row breaks one condition: the tag, the form type, the length (5008 bytes claimed, 112
    // present), or what may follow the first chunk.
    const Row rows[] = {
        {"text file", "just some notes, not a movie\n"},
        {"empty file", ""},
        {"wave file", "RIFF" + le32(4) + "WAVE"},
        {"cut short", "RIFF" + le32(5000) + "AVI " + QByteArray(100, 'x')},
        {"a RIFF of another kind after the movie",
         "RIFF" + le32(4) + "AVI " + "RIFF" + le32(4) + "WAVE"},
        {"bytes after the movie", "RIFF" + le32(4) + "AVI " + "junk"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = folder.file("file.bin");
        writeFile(path, row.content);
        EXPECT_FALSE(WriteAviInfo(path, "c", "a", "s", "p", "src", "com"));
        EXPECT_EQ(readFile(path), row.content);
    }
}

TEST(AviInfo, RefusesAListThatWouldPassTheLargestRiffSize) {
    TempFolder folder;
    // Only 15 more bytes fit below the 32-bit maximum, and even the shortest list needs 96.
    const QString path = sparseAvi(folder, 0xFFFFFFF0u);
    EXPECT_FALSE(WriteAviInfo(path, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(riffSizeOf(path), 0xFFFFFFF0u);
    EXPECT_EQ(QFile(path).size(), qint64{0xFFFFFFF0u} + 8);
}

// A movie past 1 GiB goes on in "AVIX" chunks, here one more holding one more frame: the list
// takes the room the header keeps in the first chunk, where players read it, and the file
// keeps its length and its chunks.
TEST(AviInfo, AMovieContinuedInAvixChunksCarriesTheListInItsHeader) {
    TempFolder folder;
    const QString movie = recordedMovie(folder);
    const QByteArray first = readFile(movie);
    ASSERT_GT(first.size(), 12);
    const int frameSize = 320 * 240 * 3;
    // Each size covers what it encloses: the RIFF adds 4 for "AVIX", 12 for the LIST header with
    // "movi" and 8 for the frame's header to the 230400 bytes of pixels.
    const QByteArray avix = "RIFF" + le32(4 + 12 + 8 + frameSize) + "AVIX" + "LIST" +
                            le32(4 + 8 + frameSize) + "movi" + "00db" + le32(frameSize) +
                            QByteArray(frameSize, '\x40');
    writeFile(movie, first + avix);

    ASSERT_TRUE(WriteAviInfo(movie, "(c) us", "me", "tests", "rivo2", "test card", "fine"));
    const QByteArray after = readFile(movie);
    ASSERT_EQ(after.size(), first.size() + avix.size());
    EXPECT_EQ(after.right(avix.size()), avix);
    EXPECT_EQ(after.left(8), first.left(8)); // the first chunk's size is unchanged
    EXPECT_TRUE(
        after.left(first.size())
            .contains(AviInfoList({"(c) us", "me", "tests", "rivo2", "test card", "fine"})));
    EXPECT_EQ(media_probe::aviChunks(movie).video, 11);

    const QJsonObject tags = media_probe::container(movie)["tags"].toObject();
    EXPECT_EQ(tags["title"].toString().toStdString(), "Video Morvanel");
    EXPECT_EQ(tags["artist"].toString().toStdString(), "me");
    EXPECT_EQ(tags["copyright"].toString().toStdString(), "(c) us");
    EXPECT_EQ(tags["comment"].toString().toStdString(), "fine");
    // The frame pasted on above was never entered in the first chunk's header, so this count stays
    // at 10 while the chunk count is 11.
    EXPECT_EQ(media_probe::videoStream(movie)["nb_frames"].toString().toInt(), 10);
    EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
}

// A list the disk has no room for is refused and leaves the movie exactly as it was: nothing
// of it is left behind to be written over the header.
TEST(AviInfo, AListWithoutRoomOnTheDiskLeavesTheMovieWhole) {
    TempFolder folder;
    const QString recorded = recordedMovie(folder);
    const QByteArray before = readFile(recorded);
    ASSERT_GT(before.size(), 12);
    const QString longText(10000, QChar('x'));
    struct Row {
        const char *what;
        bool smallDisk; // else a file size limit
    };
    for (const Row &r : {Row{"full disk", true}, Row{"file size limit", false}}) {
        SCOPED_TRACE(r.what);
        disk_limits::SmallDisk disk(4 * 1024 * 1024);
        if (r.smallDisk && !disk.mounted()) {
            std::cout << "no small disk here: mounting a tmpfs needs root\n";
            continue;
        }
        const QString movie = r.smallDisk ? disk.file("movie.avi") : folder.file("limited.avi");
        writeFile(movie, before);
        std::unique_ptr<disk_limits::FileSizeLimit> limit;
        // The movie is already written at this point, so the restriction hits the list alone. The
        // limit lets 1000 bytes through, fewer than the 10000 letters of the comment, so a write
        // can start and fail midway.
        if (r.smallDisk)
            disk.fillUpTo(0);
        else
            limit = std::make_unique<disk_limits::FileSizeLimit>(before.size() + 1000);
        EXPECT_FALSE(WriteAviInfo(movie, "(c) us", "me", "tests", "rivo2", "test card", longText));
        // The limit is lifted before the movie is read back and probed, so that it cannot affect
        // those steps.
        limit.reset();
        EXPECT_EQ(readFile(movie), before);
        EXPECT_EQ(media_probe::decodedFrames(movie), 10);
        EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
    }
}
