// The studio asked to end (SIGTERM, through the program's own termination handling and session
// end) while one of its long steps runs: the step stops as a stop or a cancel would stop it,
// what it wrote is finished and kept, and the main window closes.
#include "platform/shell/Termination.h"
#include "platform/ui/DialogSeam.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/VideoScreen.h"
#include "studio/movies/MovieViewer.h"
#include "studio/upload/FTPImage.h"
#include "studio/upload/Internet.h"
#include "studio/window/Master.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/platform/inet/SilentPeer.h"
#include "tests/studio/support/StudioFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>

using namespace studio;
using testing_support::waitUntil;
using ui::DialogSeam;

namespace {

Master &master() {
    return Master::instance();
}

// Raises SIGTERM once, from the events that run while the studio works, as soon as the
// condition holds; a step that lets no event run never gets it.
class TerminationWhen {
public:
    explicit TerminationWhen(std::function<bool()> condition)
        : condition_(std::move(condition)) {
        QObject::connect(&watch_, &QTimer::timeout, [this] {
            if (!condition_()) return;
            watch_.stop();
            raised_ = true;
            ::raise(SIGTERM);
        });
        watch_.start(5);
    }
    bool raised() const { return raised_; }

private:
    std::function<bool()> condition_;
    QTimer watch_;
    bool raised_ = false;
};

bool studioEnded() {
    return waitUntil([] { return !Master::loaded(); }, 30000);
}

} // namespace

class StudioTermination : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        // What the program's main hands the termination handling.
        shell::onTerminationRequest(EndSession);
    }
    QString status() const { return master().StatusString->Caption(); }

    // A 900-frame Motion JPEG movie made by ffmpeg (with a sound track when asked).
    QString longMovie(bool withSound) const {
        const QString source = folder.file("long.avi");
        QStringList arguments{
            "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=80x60:rate=30:duration=30"};
        if (withSound)
            arguments << "-f"
                      << "lavfi"
                      << "-i"
                      << "sine=duration=30:sample_rate=8000";
        arguments << "-c:v"
                  << "mjpeg";
        if (withSound)
            arguments << "-c:a"
                      << "pcm_s16le";
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", arguments << source);
        EXPECT_TRUE(ffmpeg.waitForFinished(120'000));
        return source;
    }

    // Opens the movie through the main toolbar's viewer command; the viewer once it has it.
    static MovieViewer *openInViewer(const QString &movie) {
        DialogSeam::push(movie);
        master().MainToolbar->click("viewer");
        MovieViewer *viewer = nullptr;
        for (QMdiSubWindow *child : master().ClientArea->subWindowList())
            if (auto *found = qobject_cast<MovieViewer *>(child->widget())) viewer = found;
        if (!viewer ||
            !QTest::qWaitFor([viewer] { return viewer->movie->ReadyState() == 4; }, 5000))
            return nullptr;
        return viewer;
    }
};

// SIGTERM while an image series into a movie runs: the movie is finished with its shots and
// the information list the multiple-image panel asks for, as when the user stops the series.
TEST_F(StudioTermination, AnImageSeriesIntoAMovieKeepsItsInformationList) {
    Master &m = loadStudio("testcard");
    ASSERT_TRUE(driverConnected());
    m.FileMenu_Click(2);
    m.MultipleImageMode->setListIndex(0);
    const QString movie = folder.file("series.avi");
    Globals.CaptureFileName = movie;
    Globals.AviOtherInfo[0] = "(c) Morvanel test";
    m.MultipleImageToolbar->button("writeinfo").setValue(1);
    m.OperationBar->click("record");
    for (int shot = 0; shot < 3; ++shot)
        m.Shooter->click();

    const TerminationWhen termination([] { return true; });
    EXPECT_TRUE(studioEnded());
    ASSERT_TRUE(termination.raised());
    EXPECT_EQ(media_probe::decodedFrames(movie), 3);
    EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
    const QJsonObject tags = media_probe::container(movie)["tags"].toObject();
    EXPECT_EQ(tags["title"].toString().toStdString(), "Video Morvanel");
    EXPECT_EQ(tags["copyright"].toString().toStdString(), "(c) Morvanel test");
}

// The same for a movie recording without a time limit.
TEST_F(StudioTermination, AMovieRecordingKeepsItsInformationList) {
    Master &m = loadStudio("testcard");
    ASSERT_TRUE(driverConnected());
    m.FileMenu_Click(0);
    const QString movie = folder.file("movie.avi");
    Globals.CaptureFileName = movie;
    Globals.AviOtherInfo[1] = "Morvanel tester";
    m.MovieToolbar->button("writeinfo").setValue(1);
    m.MovieDisableLimit->setValue(1);
    m.OperationBar->click("record");
    ASSERT_TRUE(waitUntil([] {
        return Globals.CaptureStatus.fCapturingNow == 1 &&
               Globals.CaptureStatus.dwCurrentVideoFrame >= 3;
    }));

    const TerminationWhen termination([] { return true; });
    EXPECT_TRUE(studioEnded());
    ASSERT_TRUE(termination.raised());
    EXPECT_GE(media_probe::decodedFrames(movie), 3);
    EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
    const QJsonObject tags = media_probe::container(movie)["tags"].toObject();
    EXPECT_EQ(tags["title"].toString().toStdString(), "Video Morvanel");
    EXPECT_EQ(tags["artist"].toString().toStdString(), "Morvanel tester");
}

// SIGTERM while a 900-frame movie is recompressed: the save stops, the new movie is finished
// with the frames written so far (its sound file is not begun), and the studio ends, although
// the viewer refused the close while it was writing.
TEST_F(StudioTermination, ARecompressionStopsWithItsMovieFinishedAndTheStudioEnds) {
    useDrivers("none");
    master().show();
    const QString source = longMovie(true);
    ASSERT_EQ(media_probe::videoStream(source).value("nb_frames").toString(), "900");
    MovieViewer *viewer = openInViewer(source);
    ASSERT_NE(viewer, nullptr);

    const QString output = folder.file("short.avi");
    DialogSeam::push(output);
    DialogSeam::push(QStringLiteral("MJPG"));
    const TerminationWhen termination(
        [this] { return status().startsWith(QLatin1String("Compressing...")); });
    viewer->Mastertoolbar->click("recompress");

    ASSERT_TRUE(termination.raised());
    const int frames = media_probe::decodedFrames(output);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 900);
    EXPECT_EQ(media_probe::decodeErrors(output).toStdString(), "");
    EXPECT_FALSE(QFile::exists(folder.file("short.wav")));
    EXPECT_TRUE(studioEnded());
}

// SIGTERM while all frames of a 900-frame movie are extracted: the extraction stops with the
// frames saved so far, each whole, and the studio ends, although the viewer refused the close
// while it was reading the movie.
TEST_F(StudioTermination, ExtractingAllFramesStopsWithTheFramesSavedAndTheStudioEnds) {
    useDrivers("none");
    master().show();
    MovieViewer *viewer = openInViewer(longMovie(false));
    ASSERT_NE(viewer, nullptr);

    const QString chosen = folder.file("f.bmp");
    DialogSeam::push(chosen);
    const TerminationWhen termination(
        [this] { return QFile::exists(folder.file("f_Frame_000005.bmp")); });
    viewer->Mastertoolbar->click("extractall");

    ASSERT_TRUE(termination.raised());
    const QStringList saved = QDir(folder.path()).entryList({"f_Frame_*.bmp"}, QDir::Files);
    EXPECT_GT(saved.size(), 5);
    EXPECT_LT(saved.size(), 900);
    for (const QString &file : saved)
        EXPECT_EQ(media_probe::decodeErrors(folder.file(file)).toStdString(), "")
            << file.toStdString();
    EXPECT_TRUE(studioEnded());
}

// SIGTERM while a shot's upload waits for a server that took the connection and never says a
// word: the upload is cancelled, the shot's file stays, and the studio ends.
TEST_F(StudioTermination, AnUploadToASilentServerIsCancelledAndTheStudioEnds) {
    writeSetting(StudioSettings::HangUpAfterUpload, "0");
    loadStudio("testcard");
    ASSERT_TRUE(driverConnected());
    Master &m = master();
    m.show();
    m.FileMenu_Click(2);
    m.MultipleImageMode->setListIndex(2); // numbered JPEG files
    Globals.CaptureFileName = folder.file("shot.jpg");
    m.MultipleImageToolbar->button("ftp").setValue(1);
    SilentPeer server;
    Globals.FtpTarget = {"127.0.0.1", "cam", "secret", "",
                         static_cast<std::int16_t>(server.port())};
    m.OperationBar->click("record");

    // The request comes while the upload still waits for the server's greeting.
    const TerminationWhen termination([&server] {
        return server.called() && FTPImage::loaded() && FTPImage::instance().uploadRunning() &&
               Internet::UploadProgressText == QLatin1String("Connecting...");
    });
    m.Shooter->click();

    EXPECT_TRUE(termination.raised());
    EXPECT_FALSE(FTPImage::loaded());
    EXPECT_EQ(media_probe::videoStream(folder.file("shot00001.jpg")).value("width").toInt(), 320);
    EXPECT_TRUE(studioEnded());
}
