// The media player and its decoder on movies ffmpeg writes for the test: frame counts and
// rates as the file says, pictures found by number equal to those decoded in order, the open
// and ready events from the event loop, positions in seconds or frames, and playing to the end.
#include "platform/media/MediaPlayer.h"
#include "platform/media/AviStreamHeader.h"
#include "platform/media/MovieDecoder.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace media;

namespace {

// A movie of the ffmpeg test pattern, 64x48, whose every frame differs from its neighbours.
QString makeMovie(const QString &path, int fps, int seconds, const char *codec = "mjpeg") {
    QProcess ffmpeg;
    // The frame count is rate times duration, so 10 and 3 give 30 frames. "-g 7" puts key frames
    // at most 7 frames apart: an mpeg4 frame may depend on up to six before it, while an mjpeg
    // frame stands alone.
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=64x48:rate=%1:duration=%2").arg(fps).arg(seconds),
                  "-c:v", codec, "-g", "7", path});
    ffmpeg.waitForFinished(60'000);
    // EXPECT lets the function return its path even when ffmpeg failed; the test that uses the
    // movie then fails at its own checks.
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// GoogleTest builds a new fixture for each test, so file names such as "m.avi" can be used again.
// The folder outlives the players and decoders, which are locals of the test body.
class MediaTest : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
};

} // namespace

TEST_F(MediaTest, DecoderFindsEveryFrameByNumberInAnyOrder) {
    for (const char *codec : {"mjpeg", "mpeg4"}) {
        SCOPED_TRACE(codec);
        const QString movie =
            makeMovie(folder.file(QStringLiteral("m-%1.avi").arg(codec)), 10, 3, codec);
        MovieDecoder inOrder;
        ASSERT_TRUE(inOrder.open(movie));
        EXPECT_EQ(inOrder.frameCount(), 30);
        EXPECT_DOUBLE_EQ(inOrder.framesPerSecond(), 10.0);
        EXPECT_EQ(inOrder.frameSize(), QSize(64, 48));
        std::vector<QImage> frames;
        // An empty result marks the end of the movie and ends the loop.
        while (auto next = inOrder.nextFrame())
            frames.push_back(*next);
        // The count is asserted because the numbers below index straight into this list.
        ASSERT_EQ(frames.size(), 30u);

        // A second decoder starts with no history from the pass in order, so the pictures below
        // depend on its own seeking.
        MovieDecoder byNumber;
        ASSERT_TRUE(byNumber.open(movie));
        // The order mixes a jump into the middle, jumps back, the last and first frames, a step to
        // the next frame (8, 9) and a step back by one (16, 15). A decoder that left its position
        // wrong after one request would give a neighbour's picture for the next.
        for (int index : {17, 3, 29, 0, 8, 9, 16, 15}) {
            SCOPED_TRACE(index);
            auto picture = byNumber.frameAt(index);
            ASSERT_TRUE(picture);
            EXPECT_EQ(*picture, frames[static_cast<size_t>(index)]);
        }
        // Frames count from 0, so 30 is the first number past the end.
        EXPECT_FALSE(byNumber.frameAt(30));
    }
}

TEST_F(MediaTest, DecoderRefusesWhatIsNoMovie) {
    // The text starts with the four letters of a real AVI file, so a check of those alone would
    // not refuse it.
    testing_support::writeFile(folder.file("text.avi"), "RIFF this is no movie at all");
    for (const QString &path : {folder.file("missing.avi"), folder.file("text.avi")}) {
        MovieDecoder decoder;
        EXPECT_FALSE(decoder.open(path));
        EXPECT_FALSE(decoder.errorText().isEmpty());
        // After a failed open the decoder can still be asked: it has no picture and counts no
        // frames.
        EXPECT_FALSE(decoder.frameAt(0));
        EXPECT_EQ(decoder.frameCount(), 0);
    }
}

TEST_F(MediaTest, OpeningReportsFromTheEventLoopAndPositionsFollowTheDisplayMode) {
    MediaPlayer player;
    // Both spies are connected before the file name is set, so they see the signals from the very
    // start.
    QSignalSpy opened(&player, &MediaPlayer::OpenStateChange);
    QSignalSpy ready(&player, &MediaPlayer::ReadyStateChange);
    player.setFileName(makeMovie(folder.file("m.avi"), 10, 3));
    // Nothing may be reported from inside setFileName itself; the signal arrives once wait() below
    // runs the event loop.
    EXPECT_EQ(ready.count(), 0);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(ready.at(0).at(0).toInt(), 4);
    // Asserted so that the second signal exists before its arguments are read. Both open state
    // changes have come by the time the player is ready.
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1).at(1).toInt(), int{mpOpen});
    EXPECT_EQ(player.sizeHint().width(), 64);
    EXPECT_EQ(player.PlayState(), int{mpStopped});

    EXPECT_DOUBLE_EQ(player.Duration(), 3.0);
    // At 10 frames a second, 1.2 seconds is frame 12.
    player.setCurrentPosition(1.2);
    EXPECT_EQ(player.currentFrame(), 12);
    QSignalSpy modeChanged(&player, &MediaPlayer::DisplayModeChange);
    // Changing the mode changes the unit and not the place: the length of 3.0 becomes 30 and the
    // position stays on frame 12.
    player.setDisplayMode(mpFrames);
    EXPECT_EQ(modeChanged.count(), 1);
    EXPECT_DOUBLE_EQ(player.Duration(), 30.0);
    EXPECT_DOUBLE_EQ(player.CurrentPosition(), 12.0);
    // Positions outside the movie are brought to its nearest end: 500 becomes 29, the last of 30
    // frames, and -3 becomes 0.
    player.setCurrentPosition(500);
    EXPECT_DOUBLE_EQ(player.CurrentPosition(), 29.0);
    player.setCurrentPosition(-3);
    EXPECT_DOUBLE_EQ(player.CurrentPosition(), 0.0);
    EXPECT_FALSE(player.currentPicture().isNull());
}

TEST_F(MediaTest, AutoStartPlaysToTheEndPauseHoldsAndStopRewinds) {
    MediaPlayer player;
    // Auto start is set before the file name, and no call to Play comes before the first wait.
    player.setAutoStart(true);
    player.setDisplayMode(mpFrames);
    player.setFileName(makeMovie(folder.file("m.avi"), 25, 1));
    QTRY_COMPARE_WITH_TIMEOUT(player.PlayState(), int{mpPlaying}, 5000);
    // Five of 25 frames leave 20, about 0.8 seconds, so Pause comes well before the movie ends by
    // itself.
    QTRY_VERIFY_WITH_TIMEOUT(player.CurrentPosition() >= 5, 5000);
    player.Pause();
    EXPECT_EQ(player.PlayState(), int{mpPaused});
    const double held = player.CurrentPosition();
    player.Play();
    // No events run between Play and this check, so no frame can have advanced yet.
    EXPECT_EQ(player.CurrentPosition(), held); // goes on from where it was held
    QTRY_COMPARE_WITH_TIMEOUT(player.PlayState(), int{mpStopped}, 10000);
    EXPECT_DOUBLE_EQ(player.CurrentPosition(), 0.0);
}

TEST_F(MediaTest, AFileThatCannotBeOpenedClosesThePlayerWithItsReason) {
    MediaPlayer player;
    // With auto start on, the stopped state checked at the end shows that a failed open does not
    // go on to play.
    player.setAutoStart(true);
    QSignalSpy opened(&player, &MediaPlayer::OpenStateChange);
    player.setFileName(folder.file("missing.avi"));
    ASSERT_TRUE(opened.wait(5000));
    EXPECT_EQ(player.OpenState(), int{mpClosed});
    EXPECT_EQ(player.ReadyState(), int{mpReadyStateUninitialized});
    EXPECT_FALSE(player.ErrorDescription().isEmpty());
    EXPECT_EQ(player.Duration(), 0);
    EXPECT_EQ(player.PlayState(), int{mpStopped});
}

TEST_F(MediaTest, CompressorCodeComesFromTheVideoStreamHeader) {
    const QString mjpeg = makeMovie(folder.file("mjpeg.avi"), 10, 1, "mjpeg");
    const QString mpeg4 = makeMovie(folder.file("mpeg4.avi"), 10, 1, "mpeg4");
    EXPECT_EQ(videoCompressorCodeOfFile(mjpeg), QByteArray("MJPG"));
    EXPECT_EQ(videoCompressorCodeOfFile(mpeg4), QByteArray("FMP4"));
    const QString raw = makeMovie(folder.file("raw.avi"), 10, 1, "rawvideo");
    // The code is four characters long, so the space at the end belongs to it.
    EXPECT_EQ(videoCompressorCodeOfFile(raw), QByteArray("DIB "));

    QProcess ffmpeg; // sound alone: no video stream to name
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1",
                            folder.file("sound.avi")});
    ffmpeg.waitForFinished(60'000);
    const QByteArray whole = testing_support::readFile(mjpeg);
    // The cuts fall inside the headers, and 11 bytes is one short of the 12 that hold "RIFF", a
    // size and the form type. The explicit lengths keep the zero bytes, at which a plain string
    // would end. The last literal is split because the A of "AVI" would otherwise be read as part
    // of the hex escape before it.
    const QByteArray rows[] = {testing_support::readFile(folder.file("sound.avi")), whole.left(40),
                               whole.left(11), QByteArray("RIFF\x04\x00\x00\x00WAVE", 12),
                               QByteArray(),
                               // A list that claims more bytes than there are.
                               QByteArray("RIFF\xff\xff\xff\xff"
                                          "AVI LIST\xff\xff\xff\x7f"
                                          "hdrl",
                                          24)};
    for (const QByteArray &bytes : rows) {
        SCOPED_TRACE(bytes.left(24).toHex().toStdString());
        EXPECT_FALSE(videoCompressorCode(bytes));
    }
    EXPECT_FALSE(videoCompressorCodeOfFile(folder.file("missing.avi")));
}

TEST_F(MediaTest, AltEnterShowsThePictureFullScreenAndEscapeComesBack) {
    MediaPlayer player;
    player.setFileName(makeMovie(folder.file("m.avi"), 10, 1));
    // The test does not wait for the movie to open, so the full screen view must appear on the
    // keys alone.
    QTest::keyClick(&player, Qt::Key_Return, Qt::AltModifier);
    // A QPointer becomes null when its widget is destroyed, so the wait after Escape checks that
    // the view is gone and not merely hidden.
    QPointer<QWidget> view = player.fullScreenView();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isFullScreen());
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 5000);
    QTest::keyClick(&player, Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(player.fullScreenView());
    // This time the keys go to the player, not to the view, and the player must close the view it
    // opened.
    QTest::keyClick(&player, Qt::Key_Return, Qt::AltModifier); // the same keys again
    QTRY_VERIFY_WITH_TIMEOUT(!player.fullScreenView(), 5000);
}
