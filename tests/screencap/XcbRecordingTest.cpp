// The real screen capture utility recording a moving desktop, driven through its menu by
// xdotool as a user would: "Snapshot" in the middle of a movie, the movie's first frames, and
// two copies of the program recording to one movie name. Movies are read back by FFmpeg.
#include "screencap/MasterModule.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/screencap/MovingPicture.h"
#include "tests/screencap/PemrickOnDisplay.h"
#include "tests/screencap/XcbDesktop.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The time stamps (in frames) of the movie's stored video packets, in the file's order.
std::vector<int> packetTimes(const QString &movie) {
    std::vector<int> times;
    for (const media_probe::Packet &packet : media_probe::videoPackets(movie))
        times.push_back(packet.time);
    return times;
}

qint64 sizeOf(const QString &path) {
    return QFileInfo(path).size();
}

// A finished movie, whole: its index, every frame decoding, each in a later slot than the one
// before.
void expectWholeMovie(const QString &movie) {
    EXPECT_FALSE(QFileInfo::exists(screencap::partPathOf(movie)));
    ASSERT_TRUE(QFileInfo::exists(movie)) << movie.toStdString();
    EXPECT_EQ(media_probe::decodeErrors(movie), "");
    EXPECT_TRUE(media_probe::aviChunks(movie).index);
    const std::vector<int> times = packetTimes(movie);
    ASSERT_GE(times.size(), 4u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()) &&
                std::adjacent_find(times.begin(), times.end()) == times.end());
}

class XcbRecording : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
};

// Motion JPEG at 30 frames a second over a picture that never stops moving, so every wait for
// the program's own windows to leave the screen lasts its whole bound: "Snapshot" taken from
// the menu again and again leaves the recording going, and the movie starts with its first
// frame, without a hole as long as that wait.
TEST_F(XcbRecording, SnapshotsInAMovieOverAMovingDesktopLeaveItRecording) {
    const MovingPicture moving(xcbDesktopName(), QRect(0, 0, XcbDesktopWidth, XcbDesktopHeight));
    ASSERT_TRUE(moving.isShown());
    const QString movie = folder.file("moving.avi");
    const QString part = screencap::partPathOf(movie);
    PemrickOnDisplay pemrick(xcbDesktopName());
    ASSERT_TRUE(pemrick.start(movie, 30));
    ASSERT_TRUE(pemrick.record("Motion JPEG"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return sizeOf(part) > 100'000; }, 30000));
    for (int snapshot = 1; snapshot <= 4; ++snapshot) {
        SCOPED_TRACE(snapshot);
        ASSERT_TRUE(pemrick.choose(2)); // "Snapshot"
        // The movie goes on growing, well past the frames taken while the snapshot waited,
        // and no box says it stopped.
        for (int growth = 0; growth < 3; ++growth) {
            const qint64 before = sizeOf(part);
            EXPECT_TRUE(testing_support::waitUntil(
                [&] { return sizeOf(part) > before + 100'000 || pemrick.showsFailureBox(); },
                30000));
            ASSERT_FALSE(pemrick.showsFailureBox());
        }
    }
    ASSERT_TRUE(pemrick.choose(1)); // "Stop"
    ASSERT_TRUE(testing_support::waitUntil([&] { return QFileInfo::exists(movie); }, 30000));
    EXPECT_FALSE(pemrick.showsFailureBox());
    expectWholeMovie(movie);
    const std::vector<int> times = packetTimes(movie);
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[0], 0);
    // The wait for the start box to leave lasted 0.4 s, twelve frames at this rate: the second
    // frame follows the first by a tick, not by that wait.
    EXPECT_LT(times[1], 6) << times[1];
    EXPECT_EQ(pemrick.end(), 0);
}

// Two copies of the program started one after the other, both told to record "screen.avi":
// the second records into a name of its own, and both movies are whole.
TEST_F(XcbRecording, TwoCopiesRecordingOneMovieNameKeepTwoWholeMovies) {
    const QString movie = folder.file("screen.avi");
    const QString second = folder.file("screen1.avi");
    PemrickOnDisplay first(xcbDesktopName());
    PemrickOnDisplay other(xcbDesktopName());
    ASSERT_TRUE(first.start(movie, 10));
    ASSERT_TRUE(first.record(QString()));
    const QString firstPart = screencap::partPathOf(movie);
    ASSERT_TRUE(testing_support::waitUntil([&] { return sizeOf(firstPart) > 0; }, 30000));
    ASSERT_TRUE(other.start(movie, 10));
    ASSERT_TRUE(other.record(QString()));
    const qint64 frameBytes = qint64{XcbDesktopWidth} * XcbDesktopHeight * 3;
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return sizeOf(screencap::partPathOf(second)) > 4 * frameBytes; }, 30000));
    ASSERT_TRUE(first.choose(1));
    ASSERT_TRUE(other.choose(1));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return QFileInfo::exists(movie) && QFileInfo::exists(second); }, 30000));
    EXPECT_FALSE(first.showsFailureBox());
    EXPECT_FALSE(other.showsFailureBox());
    expectWholeMovie(movie);
    expectWholeMovie(second);
    EXPECT_EQ(first.end(), 0);
    EXPECT_EQ(other.end(), 0);
}

} // namespace
