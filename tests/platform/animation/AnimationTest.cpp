/*
 * Checks clip decoding and playback against clips that the ffmpeg tool makes on the spot, so that
 * tool must be on the path. Each test works in its own temporary folder. The decoder is tried
 * first on its own, then through the control that plays its frames.
 */
#include "platform/animation/Animation.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::TempFolder;

namespace {

// A real clip written by the ffmpeg command line under the name the upload window uses.
QString makeClip(const TempFolder &folder, const QString &codec) {
    const QString file = folder.file("qn2kua.iva");
    QProcess ffmpeg;
    // One second at 10 pictures a second: 10 frames of 64 by 48, 100 ms apart. The format is named
    // because the file's extension does not tell ffmpeg that it is AVI.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                            "-t", "1", "-c:v", codec, "-f", "avi", file});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return file;
}

} // namespace

TEST(ClipDecoder, DecodesEveryFrameOfAClip) {
    TempFolder folder;
    for (const QString codec : {"mjpeg", "rawvideo"}) {
        SCOPED_TRACE(codec.toStdString());
        const auto clip = animation::decodeClip(makeClip(folder, codec));
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->frames.size(), 10u);
        EXPECT_EQ(clip->frames.front().size(), QSize(64, 48));
        EXPECT_EQ(clip->frameIntervalMs, 100);
    }
}

TEST(ClipDecoder, RefusesWhatIsNoClip) {
    TempFolder folder;
    testing_support::writeFile(folder.file("junk.iva"), QByteArray(5000, 'x'));
    testing_support::writeFile(folder.file("empty.iva"), {});
    // A missing file, 5000 bytes of no known format and a file of no bytes must all give an empty
    // result.
    for (const QString name : {"absent.iva", "junk.iva", "empty.iva"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(animation::decodeClip(folder.file(name)));
    }
}

TEST(Animation, PlaysTheClipInALoop) {
    TempFolder folder;
    animation::Animation control;
    EXPECT_FALSE(control.Open(folder.file("absent.iva")));
    EXPECT_FALSE(control.isPlaying());

    ASSERT_TRUE(control.Open(makeClip(folder, "mjpeg")));
    EXPECT_TRUE(control.isPlaying());
    EXPECT_EQ(control.sizeHint(), QSize(64, 48));
    // It steps on and comes round to the first frame again.
    QTRY_COMPARE_WITH_TIMEOUT(control.currentFrame(), 9, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(control.currentFrame(), 0, 10000);
    control.Stop();
    EXPECT_FALSE(control.isPlaying());
}
