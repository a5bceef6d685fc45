// The movie viewer in the real studio: opened from the main window on movies ffmpeg writes,
// the position display in time and frames, the jump to a frame, the window fitted around the
// player, a close refused while the window is disabled, and the pop-up at the end of a
// recording that the next recording closes.
#include "studio/movies/MovieViewer.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

using namespace studio;
using ui::DialogSeam;

namespace {

// Runs ffmpeg's testsrc generator and blocks until it exits, so the movie is complete when the
// path comes back. The number of frames is fps times seconds: 10 and 3 give the 30 frames that the
// position texts below count on. A failing ffmpeg is recorded as a test failure, but the path is
// returned all the same.
QString makeMovie(const QString &path, int fps, int seconds) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc=size=160x120:rate=%1:duration=%2").arg(fps).arg(seconds),
                  "-c:v", "mjpeg", path});
    ffmpeg.waitForFinished(60'000);
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    return path;
}

// The area lists its sub-windows in the order they were created, so last() is the viewer opened
// most recently. Sub-windows holding another kind of widget are skipped by the cast.
QList<MovieViewer *> openViewers() {
    QList<MovieViewer *> viewers;
    for (QMdiSubWindow *child : Master::instance().ClientArea->subWindowList())
        if (auto *viewer = qobject_cast<MovieViewer *>(child->widget())) viewers << viewer;
    return viewers;
}

} // namespace

// Chooses the driver set "none" and shows the main window, so that each test starts from a studio
// in which toolbar clicks can open viewers. The base SetUp has to run first.
class MovieViewerTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("none");
        Master::instance().show();
    }
    // A movie opened through the main toolbar's "viewer" button, ready.
    MovieViewer *openFromMainWindow(const QString &movie) {
        const int before = static_cast<int>(openViewers().size());
        // The answer to the file question is queued before the click, because the click itself
        // consumes it. The viewer count is checked straight afterwards, so the window must exist
        // by the time click() returns.
        DialogSeam::push(movie);
        Master::instance().MainToolbar->click("viewer");
        EXPECT_EQ(openViewers().size(), before + 1);
        MovieViewer *viewer = openViewers().last();
        // The window exists before its movie has loaded. qWaitFor keeps the event loop running
        // until ReadyState is 4, for at most five seconds.
        EXPECT_TRUE(QTest::qWaitFor([viewer] { return viewer->movie->ReadyState() == 4; }, 5000));
        return viewer;
    }
};

// Checks the formatting alone, without a window. Mode 0 gives hours, minutes and seconds with the
// fraction dropped; mode 1 pads the current frame to eight digits and the total to seven.
TEST(MoviePosition, TimeIsCutOffAndFramesAreZeroFilled) {
    struct Row {
        int mode;
        double current, total;
        const char *expected;
    };
    // 125.7 s is cut to 125 s, which is 2 min 5 s, and 7199.99 s stays at 01:59:59 instead of
    // becoming two hours. The widths are minimums: 360000 s shows as 100 hours, and a nine-digit
    // frame keeps all its digits.
    const Row rows[] = {
        {0, 60, 125.7, "00:01:00 / 00:02:05"},
        {0, 0, 3600, "00:00:00 / 01:00:00"},
        {0, 59.99, 360000, "00:00:59 / 100:00:00"},
        {0, 7199.99, 0, "01:59:59 / 00:00:00"},
        {1, 5, 300, "00000005 / 0000300"},
        {1, 123456789, 12345678, "123456789 / 12345678"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(MovieViewer::PositionText(r.mode, r.current, r.total), r.expected);
    }
}

TEST_F(MovieViewerTest, EachOpenMakesANewViewerFittedAroundItsMovie) {
    const QString movie = makeMovie(folder.file("clip.avi"), 10, 3);
    MovieViewer *first = openFromMainWindow(movie);
    MovieViewer *second = openFromMainWindow(movie);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->windowTitle(), "clip.avi");
    EXPECT_TRUE(Globals.ViewerOpen);
    EXPECT_EQ(second->movie->FileName(), movie);
    EXPECT_EQ(second->movie->PlayState(), 0); // AutoPlay is not "1"

    const QRect player = second->movie->geometry();
    EXPECT_EQ(player.width(), 160);
    // The player is centred with integer division, so an odd remainder puts the spare pixel on the
    // right: a window 301 wide would place a 160 wide player at 70.
    EXPECT_EQ(player.left(), (second->width() - player.width()) / 2);
    // A 160 pixel movie is narrower than the toolbar may be, so the toolbar's preferred width sets
    // a lower limit for the window.
    EXPECT_GE(second->width(), second->Mastertoolbar->sizeHint().width());
    EXPECT_GE(player.top(), second->CoolBar1->geometry().bottom());
    EXPECT_LE(player.bottom(), second->height());
    EXPECT_EQ(second->Mastertoolbar->button("recompress").Caption(), "Recompress");

    // The caption is polled since it is refreshed after the movie is ready. Three seconds at 10
    // fps read as 00:00:03 in time mode and as 30 frames once display type 1 is chosen.
    QTRY_COMPARE_WITH_TIMEOUT(second->MovieInfo->Caption(), QString("00:00:00 / 00:00:03"), 5000);
    second->DisplayType_Click(1);
    QTRY_COMPARE_WITH_TIMEOUT(second->MovieInfo->Caption(), QString("00000000 / 0000030"), 5000);

    // Cancelling the file question must leave the two viewers as they are and add no empty third
    // one.
    DialogSeam::pushCancel();
    Master::instance().MainToolbar->click("viewer");
    EXPECT_EQ(openViewers().size(), 2);
}

// A file the player cannot show still opens a window around the player, so its message is
// read rather than the window staying a frame too small to hold anything.
TEST_F(MovieViewerTest, AMovieWithoutPicturesOpensAWindowThatShowsWhy) {
    // A sine tone gives a valid AVI with sound and no video stream, while notes.avi is not a movie
    // at all, so two different kinds of failure are covered.
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a",
                            "pcm_s16le", folder.file("sound.avi")});
    ffmpeg.waitForFinished(60'000);
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    testing_support::writeFile(folder.file("notes.avi"), "not a movie");
    for (const char *name : {"sound.avi", "notes.avi"}) {
        SCOPED_TRACE(name);
        DialogSeam::push(folder.file(name));
        Master::instance().MainToolbar->click("viewer");
        MovieViewer *viewer = openViewers().last();
        // Viewers pile up over the loop, so the title proves that the last one belongs to this
        // file before its error text is examined.
        ASSERT_EQ(viewer->windowTitle(), name);
        EXPECT_FALSE(viewer->movie->ErrorDescription().isEmpty());
        // geometry() is relative to the player's own parent, so the corner is mapped into the
        // sub-window before asking whether the whole player lies inside it.
        const QRect player(viewer->movie->mapTo(viewer->subWindow(), QPoint(0, 0)),
                           viewer->movie->size());
        EXPECT_TRUE(viewer->subWindow()->rect().contains(player));
    }
}

TEST_F(MovieViewerTest, AClickOnThePositionJumpsToTheFrameAskedFor) {
    MovieViewer *viewer = openFromMainWindow(makeMovie(folder.file("clip.avi"), 10, 3));
    const size_t boxesBefore = DialogSeam::shown().size();
    viewer->MovieInfo_Click(); // time mode: no question
    EXPECT_EQ(DialogSeam::shown().size(), boxesBefore);

    viewer->DisplayType_Click(1);
    viewer->movie->setCurrentPosition(5);
    struct Row {
        const char *answer;
        double frame;
    };
    // Answers are rounded with halves going to the even number: 12.6 gives 13 and 12.5 gives 12.
    // Text without a leading number counts as 0, "7 frames" as 7, and an empty answer keeps the
    // frame the row before it left.
    const Row rows[] = {{"12.6", 13}, {"12.5", 12}, {"abc", 0}, {"7 frames", 7}, {"", 7}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.answer);
        DialogSeam::push(QString(r.answer));
        viewer->MovieInfo_Click();
        EXPECT_EQ(viewer->movie->CurrentPosition(), r.frame);
    }
    // The last question came with the empty answer, when the movie already stood at frame 7, hence
    // "7 of 30".
    const auto asked = DialogSeam::lastShown();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Video Morvanel 2003 Go to frame...");
    EXPECT_EQ(asked->text, "Current Frame is 7 of 30\n\rEnter the frame number:");
}

TEST_F(MovieViewerTest, ADisabledViewerRefusesToCloseAndItsTimerStops) {
    Globals.AutoPlay = "1";
    MovieViewer *viewer = openFromMainWindow(makeMovie(folder.file("clip.avi"), 10, 3));
    // Playback has to be under way before the viewer is disabled; otherwise the play state 0
    // checked below would prove nothing.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->movie->PlayState(), 2, 5000);
    viewer->setEnabled(false); // as a recompression does
    // The refused close still has effects: the timer is off and playback has stopped, although the
    // window stays.
    EXPECT_FALSE(viewer->close());
    EXPECT_FALSE(viewer->Timer1->Enabled());
    EXPECT_EQ(viewer->movie->PlayState(), 0);
    viewer->setEnabled(true);
    // The viewer is deleted on a later turn of the event loop. QPointer turns null at that moment,
    // whereas the plain pointer would dangle.
    QPointer<MovieViewer> closing = viewer;
    EXPECT_TRUE(viewer->close());
    QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 5000);
}

// The studio on the test card.
class MoviePopUpTest : public StudioFixture {};

TEST_F(MoviePopUpTest, ARecordingPopsUpTheViewerOnceAndTheNextRecordingClosesIt) {
    Master &m = loadStudio("testcard");
    m.show();
    ASSERT_TRUE(driverConnected());
    Globals.PopUpViewer = "1";
    m.MainToolbar->click("movie");
    Globals.CaptureFileName = folder.file("movie.avi");
    m.MovieSecondsControl->setValue(1);
    m.OperationBar->click("record");
    // The one-second recording ends on its own and its end loads the viewer, so the test waits for
    // that instead of clicking anything. The title is then the full path, unlike the bare file
    // name of a viewer opened from the toolbar.
    ASSERT_TRUE(QTest::qWaitFor([] { return MovieViewer::loaded(); }, 30000));
    MovieViewer &viewer = MovieViewer::instance();
    EXPECT_EQ(viewer.windowTitle(), Globals.CaptureFileName);
    EXPECT_EQ(viewer.movie->FileName(), Globals.CaptureFileName);
    EXPECT_TRUE(Globals.ViewerOpen);
    EXPECT_TRUE(QTest::qWaitFor([&viewer] { return viewer.movie->ReadyState() == 4; }, 5000));

    // The second recording goes to the same file name, so the click asks about replacing it and
    // needs its answer queued beforehand.
    DialogSeam::push(ui::vbYes);     // replace the movie just recorded
    m.OperationBar->click("record"); // the next recording
    // Checked without waiting: the old viewer must be gone by the time the click returns, and the
    // reference to it must not be used from here on.
    EXPECT_FALSE(MovieViewer::loaded());
    EXPECT_FALSE(Globals.ViewerOpen);
    // ... whose end pops the viewer up afresh.
    ASSERT_TRUE(QTest::qWaitFor([] { return MovieViewer::loaded(); }, 30000));
    EXPECT_TRUE(Globals.ViewerOpen);
}

TEST_F(MovieViewerTest, ABusyViewerKeepsTheStudioOpen) {
    MovieViewer *busy = openFromMainWindow(makeMovie(folder.file("clip.avi"), 10, 3));
    MovieViewer *idle = openFromMainWindow(folder.file("clip.avi"));
    busy->setEnabled(false);
    // One disabled viewer is enough to refuse the unload. Its own timer has stopped by then, but
    // the idle viewer keeps its timer running and remains usable. Once the busy one is enabled
    // again, the same call succeeds.
    EXPECT_FALSE(Master::instance().unloadBy(CloseMode::Code));
    EXPECT_TRUE(Master::loaded());
    EXPECT_FALSE(busy->Timer1->Enabled());
    EXPECT_TRUE(idle->Timer1->Enabled());
    busy->setEnabled(true);
    EXPECT_TRUE(Master::instance().unloadBy(CloseMode::Code));
}
