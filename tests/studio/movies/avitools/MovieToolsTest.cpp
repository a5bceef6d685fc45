// The movie viewer's recompression in the real studio, on movies ffmpeg writes: the video
// through the chosen compressor into a new AVI file, the sound into a WAV file beside it,
// the progress line, and the cancels and failures.
#include "platform/avi/AviRecords.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/movies/AVIFile32.h"
#include "studio/movies/MovieViewer.h"
#include "studio/stills/Image.h"
#include "studio/stills/MultiImage.h"
#include "studio/window/Master.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/platform/avi/MovieFixtures.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/studio/support/StudioFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace studio;
using ui::DialogSeam;

namespace {

// Tells makeMovie whether to add a sine tone as a second input, so that tests can cover movies
// with a sound stream and movies without one.
enum class Sound { With, Without };

// Has ffmpeg write one second of its test pattern as Motion JPEG at ten frames a second. That
// gives ten frames, 0 to 9, which is where the frame counts of 10 and the last file number 000009
// in the tests come from. A failed run is only an EXPECT, because the fatal assertions of
// GoogleTest cannot be used in a function that returns a value.
QString makeMovie(const QString &path, Sound sound) {
    QStringList arguments{
        "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=1"};
    // These options must come after the first input and before the output path. Here "-c:a"
    // follows the last "-i", so ffmpeg takes it as the encoder of the output and not as a decoder
    // for an input.
    if (sound == Sound::With)
        arguments << QStringList{"-f",   "lavfi",    "-i", "sine=duration=1:sample_rate=8000",
                                 "-c:a", "pcm_s16le"};
    arguments << QStringList{"-c:v", "mjpeg", path};
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments);
    ffmpeg.waitForFinished(60'000);
    EXPECT_EQ(ffmpeg.exitCode(), 0);
    return path;
}

} // namespace

// Fixture for tests that drive the viewer through its toolbar. Dialogs are answered from the
// DialogSeam queue in the order they appear, so each test pushes its answers before the click that
// needs them.
class MovieToolsTest : public StudioFixture {
protected:
    // The seam is shared by all tests in the process, so it is emptied here. An answer left over
    // from elsewhere would otherwise go to the first dialog of this test.
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("none");
        Master::instance().show();
        DialogSeam::clear();
    }
    // Drops answers that the test did not use before the studio itself is taken down.
    void TearDown() override {
        DialogSeam::clear();
        StudioFixture::TearDown();
    }
    // Opens the movie the way a user does: the path is queued as the answer to the open dialog,
    // the toolbar button is clicked, and the viewer is then looked up among the child windows.
    // Returns null when none is found, so callers check the result with ASSERT_NE before they use
    // it.
    MovieViewer *openViewer(const QString &movie) {
        DialogSeam::push(movie);
        Master::instance().MainToolbar->click("viewer");
        MovieViewer *viewer = nullptr;
        // The loop does not stop at a match, so the last viewer in the list wins when several are
        // open, as in a test that opens one movie after another.
        for (QMdiSubWindow *child : Master::instance().ClientArea->subWindowList())
            if (auto *found = qobject_cast<MovieViewer *>(child->widget())) viewer = found;
        EXPECT_NE(viewer, nullptr);
        if (viewer) {
            // Waiting runs the event loop, which lets the movie finish loading. After five seconds
            // without ready state 4 the test is marked failed, but the viewer is still returned.
            EXPECT_TRUE(
                QTest::qWaitFor([viewer] { return viewer->movie->ReadyState() == 4; }, 5000));
        }
        return viewer;
    }
    QString status() const { return Master::instance().StatusString->Caption(); }
};

// Both runs share one folder, so they use different base names: a.avi becomes ab.avi and ab.wav,
// s.avi becomes sb.avi. With a common name the WAV file of the first run would still be there when
// the second run checks that none was written.
TEST_F(MovieToolsTest, RecompressionWritesTheVideoAndTheSoundApart) {
    for (Sound sound : {Sound::With, Sound::Without}) {
        SCOPED_TRACE(sound == Sound::With ? "with sound" : "without sound");
        const QString name = sound == Sound::With ? "a" : "s";
        const QString source = makeMovie(folder.file(name + ".avi"), sound);
        MovieViewer *viewer = openViewer(source);
        ASSERT_NE(viewer, nullptr);
        const QString output = folder.file(name + "b.avi");
        const QString wave = folder.file(name + "b.wav");
        // The order of the two answers matters: the first goes to the save dialog, the second to
        // the choice of compressor.
        DialogSeam::push(output);
        DialogSeam::push(QStringLiteral("MJPG"));
        viewer->Mastertoolbar->click("recompress");

        // The compressor choice is the last dialog recorded, so the save dialog is the one before
        // it, at size() - 2.
        EXPECT_EQ(DialogSeam::shown().at(DialogSeam::shown().size() - 2).text,
                  folder.file(name)); // the save dialog starts from the source less ".avi"
        EXPECT_EQ(status(), QLatin1String("Recompressed"));
        const QJsonObject video = media_probe::videoStream(output);
        EXPECT_EQ(video.value("codec_name").toString(), QLatin1String("mjpeg"));
        EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("10"));
        // This holds for the movie with sound as well: its sound may only be in the WAV file.
        EXPECT_TRUE(media_probe::audioStream(output).isEmpty());
        EXPECT_EQ(QFile::exists(wave), sound == Sound::With);
        if (sound == Sound::With) {
            EXPECT_EQ(media_probe::audioStream(wave).value("codec_name").toString(),
                      QLatin1String("pcm_s16le"));
        }
        // After a successful run the viewer shows the new file in place of the source, and its
        // title follows.
        EXPECT_EQ(viewer->movie->FileName(), output);
        EXPECT_EQ(viewer->windowTitle(), name + "b.avi");
        // The viewer and the main toolbar must both be usable again once the run is over.
        EXPECT_TRUE(viewer->isEnabled());
        EXPECT_TRUE(Master::instance().MainToolbar->isEnabled());
    }
}

namespace {

// Types the name into the save dialog when it shows and presses Return there; the compressor
// is then answered in place of its dialog.
void typeNameInTheSaveDialog(const QString &name, const QString &compressor) {
    // The click that opens the save dialog does not return until the dialog is closed, so the
    // typing has to come from a timer that is started before the click and fires inside the
    // dialog's own event loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, compressor] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *files = qobject_cast<QFileDialog *>(w);
            // Until the dialog is visible a tick does nothing, and the next one, 10 ms later,
            // looks again.
            if (!files || !files->isVisible()) continue;
            auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit) continue;
            // Stopped before any key is sent, so that no later tick can type a second time. The
            // timer is deleted later and not at once, because this code runs inside its own
            // signal.
            poll->stop();
            poll->deleteLater();
            // Queued only now that the real save dialog is open. Pushed any earlier, the
            // compressor would be taken as the answer to the save dialog, which would then not
            // appear.
            DialogSeam::push(compressor);
            // Typing goes where the user types: into the name box with the keyboard focus.
            QApplication::setActiveWindow(files);
            edit->setFocus(Qt::OtherFocusReason);
            // Selecting everything makes the typed name replace a suggested one instead of being
            // added to it.
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
    });
    poll->start(10);
}

} // namespace

// Names are mostly typed without their extension; the movie and its sound keep the name typed.
TEST_F(MovieToolsTest, ANameTypedWithoutExtensionGivesTheMovieAndItsSoundThatName) {
    const QString source = makeMovie(folder.file("take.avi"), Sound::With);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    // One recompression: how the name is given, and the movie and sound files that must come out
    // of it.
    struct Row {
        const char *typed; // into the real dialog, or answered in its place ("" for none)
        const char *answered;
        const char *movie;
        const char *sound;
    };
    // "second" typed without an ending gives second.avi and second.wav. "third.v2" already has an
    // ending, so the movie keeps it, and the sound replaces it: third.wav, not third.v2.wav.
    const Row rows[] = {
        {"second", "", "second.avi", "second.wav"},
        {"", "third.v2", "third.v2", "third.wav"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.movie);
        if (*row.typed)
            typeNameInTheSaveDialog(row.typed, QStringLiteral("MJPG"));
        else {
            DialogSeam::push(folder.file(row.answered));
            DialogSeam::push(QStringLiteral("MJPG"));
        }
        viewer->Mastertoolbar->click("recompress");
        EXPECT_EQ(status().toStdString(), "Recompressed");
        EXPECT_EQ(media_probe::videoStream(folder.file(row.movie)).value("nb_frames").toString(),
                  QLatin1String("10"));
        EXPECT_EQ(media_probe::audioStream(folder.file(row.sound)).value("codec_name").toString(),
                  QLatin1String("pcm_s16le"));
        EXPECT_EQ(viewer->windowTitle(), QLatin1String(row.movie));
        viewer->movie->setFileName(source); // the next recompression starts from the sound
    }
    // The full list is compared, so a sound file under any other name fails the test too. QDir
    // sorts by name unless told otherwise, which fixes the order expected here.
    EXPECT_EQ(QDir(folder.path()).entryList({"*.wav"}, QDir::Files),
              QStringList({"second.wav", "third.wav"}));
}

TEST_F(MovieToolsTest, CancelsWriteNothingAndFailuresAreTold) {
    const QString source = makeMovie(folder.file("clip.avi"), Sound::With);
    const QByteArray sourceBytes = testing_support::readFile(source);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    // A marker text: if it is still there after both cancels, neither of them reported anything.
    Master::instance().StatusString->setCaption("before");

    DialogSeam::pushCancel(); // the save dialog
    viewer->Mastertoolbar->click("recompress");
    // Here a name is chosen and only the second dialog is cancelled, so the check below shows that
    // choosing a name does not yet create the file.
    DialogSeam::push(folder.file("x.avi"));
    DialogSeam::pushCancel(); // the compression options
    viewer->Mastertoolbar->click("recompress");
    EXPECT_EQ(status(), QLatin1String("before"));
    EXPECT_FALSE(QFile::exists(folder.file("x.avi")));

    // The movie being read is never written over.
    DialogSeam::push(source);
    // Only the save name has been queued, so the refusal is expected before a compressor is asked
    // for.
    viewer->Mastertoolbar->click("recompress");
    EXPECT_EQ(status(), QStringLiteral("Error Recompressing ") + source);
    // Compares the whole content, since a file that was opened for writing and cut short would
    // still exist.
    EXPECT_EQ(testing_support::readFile(source), sourceBytes);
    EXPECT_TRUE(viewer->isEnabled());

    // A movie that cannot be read.
    const QString broken = folder.file("broken.avi");
    // Four bytes are the bare start of an AVI header, with no size, streams or frames after it.
    testing_support::writeFile(broken, "RIFF");
    viewer->movie->setFileName(broken);
    // No answer is queued, because this failure must come before any dialog. The message therefore
    // ends without a file name.
    viewer->Mastertoolbar->click("recompress");
    EXPECT_EQ(status(), QLatin1String("Error Recompressing "));
}

// The callback puts the percentage in the status line and returns 0 to go on. Once SaveCancelled
// is set it returns AVIERR_USERABORT, whatever the percentage.
TEST_F(MovieToolsTest, SaveProgressShowsThePerCentAndStopsWhenCancelled) {
    SaveCancelled = false;
    EXPECT_EQ(SaveProgressCallback(50), 0);
    EXPECT_EQ(status(), QLatin1String("Compressing... 50%"));
    SaveCancelled = true;
    EXPECT_EQ(SaveProgressCallback(7), avi::AVIERR_USERABORT);
    // The flag is a global, so it is put back to keep later tests in this process from starting
    // out cancelled.
    SaveCancelled = false;
}

// The ending of the chosen name decides the picture format, and the rest of the name becomes the
// stem of the numbered files.
TEST_F(MovieToolsTest, ExtractingAllFramesWritesNumberedFilesByTheChosenEnding) {
    const QString source = makeMovie(folder.file("clip.avi"), Sound::Without);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    struct Row {
        const char *chosen;
        const char *written; // frame 0's file, "" when nothing is written
    };
    // The ending is matched without regard to case and written in lower case: "y.BMP" gives
    // y_Frame_000000.bmp. Another ending, or none, must save nothing.
    const Row rows[] = {
        {"x.jpg", "x_Frame_000000.jpg"},
        {"y.BMP", "y_Frame_000000.bmp"},
        {"z.png", ""},
        {"z", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.chosen);
        DialogSeam::push(folder.file(row.chosen));
        viewer->Mastertoolbar->click("extractall");
        // A name under which no frame is saved is told, never "Done".
        EXPECT_EQ(status(), *row.written ? QStringLiteral("Done")
                                         : "No frame saved: " + folder.file(row.chosen) +
                                               " ends in neither .bmp nor .jpg");
        if (*row.written) {
            const QString firstFile = folder.file(row.written);
            // Ten frames are numbered from 0, so 000009 must exist and 000010 must not.
            const QString lastFile = QString(firstFile).replace("000000", "000009");
            EXPECT_EQ(media_probe::videoStream(firstFile).value("width").toInt(), 80);
            EXPECT_TRUE(QFile::exists(lastFile));
            EXPECT_FALSE(QFile::exists(QString(firstFile).replace("000000", "000010")));
        }
        // Whether frames were saved or the name was refused, neither the MultiImage window nor the
        // temporary picture may be left behind.
        EXPECT_FALSE(MultiImage::loaded());
        EXPECT_FALSE(QFile::exists(Globals.AppFolder + "temp.bmp"));
    }
    EXPECT_EQ(QDir(folder.path()).entryList({"z_*"}, QDir::Files).size(), 0);

    DialogSeam::pushCancel();
    // Set beforehand so that the "Done" below can only come from this click: a cancelled dialog
    // also ends with that text.
    Master::instance().StatusString->setCaption("before");
    viewer->Mastertoolbar->click("extractall");
    EXPECT_EQ(status(), QLatin1String("Done"));
}

TEST_F(MovieToolsTest, ExtractingTheCurrentFrameOpensItInANewImageWindow) {
    const QString source = makeMovie(folder.file("clip.avi"), Sound::Without);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    // The position picks the frame to extract, and it reappears in the window title, there without
    // the leading zeros that the frame files have.
    viewer->movie->setCurrentPosition(0);
    viewer->Mastertoolbar->click("extractimg");
    EXPECT_EQ(status(), QLatin1String("Image Extracted"));
    Image *window = nullptr;
    for (QMdiSubWindow *child : Master::instance().ClientArea->subWindowList())
        if (auto *found = qobject_cast<Image *>(child->widget())) window = found;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QLatin1String("clip_Frame_0"));
    // The window holds the frame twice, in MasterImage and in ResetPicture, and both must have the
    // full size of the movie.
    EXPECT_EQ(window->MasterImage->Picture().size(), QSize(80, 60));
    EXPECT_EQ(window->ResetPicture->Picture().size(), QSize(80, 60));
    EXPECT_FALSE(QFile::exists(Globals.AppFolder + "temp.bmp"));

    const QString broken = folder.file("broken.avi");
    testing_support::writeFile(broken, "RIFF");
    // Gives the open viewer an unreadable movie, to show that a failed extraction is reported in
    // the status line.
    viewer->movie->setFileName(broken);
    viewer->Mastertoolbar->click("extractimg");
    EXPECT_EQ(status(), QLatin1String("Error Extracting Image"));
}

namespace {

// The extracted frame file of frame n for a chosen name such as x.bmp.
QString frameFile(const QString &chosen, int n) {
    // For x.bmp and frame 3 this gives "x" + "_Frame_000003" + ".bmp". The name must end in a dot
    // and three letters, and the ending is kept as written, so the chosen name has to be in lower
    // case to match the files the studio writes.
    return chosen.left(chosen.size() - 4) +
           QStringLiteral("_Frame_%1").arg(n, 6, 10, QLatin1Char('0')) + chosen.right(4);
}

} // namespace

// Every slot of the fixture movie has a known colour to show, so a frame that moved by one place
// is caught by its colour even when the number of files is right.
TEST_F(MovieToolsTest, ARecordingThatDroppedFramesKeepsEveryFrameInItsPlace) {
    using namespace movie_fixtures;
    const QString source = folder.file("dropped.avi");
    ASSERT_EQ(writeDroppedFrames(source, "MJPG", 80, 60), avi::AVIERR_OK);
    ASSERT_EQ(storedPictures(source), 16); // twenty slots, four of them empty
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);

    const QString chosen = folder.file("f.bmp");
    DialogSeam::push(chosen);
    viewer->Mastertoolbar->click("extractall");
    EXPECT_EQ(status(), QLatin1String("Done"));
    // The colours are compared by mean and nearness, because Motion JPEG does not give back exact
    // values.
    for (int n = 0; n < DroppedMovieSlots; ++n) {
        SCOPED_TRACE(n);
        const QByteArray picture = media_probe::decodedRgb(frameFile(chosen, n), 80, 60);
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_TRUE(nearColour(meanColour(picture), shownSlotColour(n)));
    }
    EXPECT_FALSE(QFile::exists(frameFile(chosen, DroppedMovieSlots)));

    // The last frames, the one dropped and the one after it, open in image windows.
    viewer->DisplayType_Click(1);
    for (int n : {19, 18}) {
        SCOPED_TRACE(n);
        viewer->movie->setCurrentPosition(n);
        viewer->Mastertoolbar->click("extractimg");
        EXPECT_EQ(status(), QLatin1String("Image Extracted"));
        Image *window = nullptr;
        // Only visible windows count: one closed in the round before may still be in the list.
        for (QMdiSubWindow *child : Master::instance().ClientArea->subWindowList())
            if (auto *found = qobject_cast<Image *>(child->widget()); found && found->isVisible())
                window = found;
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("dropped_Frame_%1").arg(n));
        // (40, 30) is the middle of the 80 by 60 picture.
        EXPECT_TRUE(
            nearColour(window->MasterImage->Picture().pixelColor(40, 30), shownSlotColour(n)));
        // Closed so that the next round cannot take this window for its own.
        window->close();
    }

    // Recompressed, it keeps its twenty frames and its two seconds.
    const QString output = folder.file("again.avi");
    DialogSeam::push(output);
    DialogSeam::push(QStringLiteral("MJPG"));
    viewer->Mastertoolbar->click("recompress");
    EXPECT_EQ(status(), QLatin1String("Recompressed"));
    const QJsonObject video = media_probe::videoStream(output);
    // Twenty frames in two seconds keep the rate at ten a second. The source stored 16 pictures
    // and the output must store 20, so each of the four empty slots now has a picture of its own.
    EXPECT_EQ(video.value("nb_frames").toString(), QLatin1String("20"));
    EXPECT_DOUBLE_EQ(video.value("duration").toString().toDouble(), 2.0);
    EXPECT_EQ(storedPictures(output), 20);
}

// The source is uncompressed and so is the BMP, so the extracted frame must match FFmpeg's own
// decoding byte for byte, with no tolerance.
TEST_F(MovieToolsTest, PaletteMoviesAreExtractedInTheirColours) {
    const QString source = folder.file("pal8.avi");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=1",
                  "-pix_fmt", "pal8", "-c:v", "rawvideo", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    const QByteArray expected = media_probe::decodedRgb(source, 80, 60);
    // Guards the comparison at the end: if the reference were black, a frame extracted without its
    // palette could pass as equal.
    ASSERT_GT(movie_fixtures::meanColour(expected).lightness(), 60);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    const QString chosen = folder.file("p.bmp");
    DialogSeam::push(chosen);
    viewer->Mastertoolbar->click("extractall");
    EXPECT_EQ(status(), QLatin1String("Done"));
    EXPECT_EQ(media_probe::decodedRgb(frameFile(chosen, 0), 80, 60), expected);
}

// Extraction must stop at the first frame that cannot be saved and name it, keeping the frames
// before it and writing none after it.
TEST_F(MovieToolsTest, ExtractingOntoAFullDiskStopsAtTheFrameThatFailed) {
    const QString source = makeMovie(folder.file("clip.avi"), Sound::Without);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    struct Row {
        const char *chosen;
        int failing; // the frame whose file lies on a full disk
    };
    for (const Row row : {Row{"x.bmp", 3}, Row{"y.jpg", 0}}) {
        SCOPED_TRACE(row.chosen);
        const QString chosen = folder.file(row.chosen);
        // Every write to /dev/full fails as on a full disk.
        const QString full = frameFile(chosen, row.failing);
        // The link has the name of the frame file, so the studio opens /dev/full when it saves
        // this frame, while the other frames go to the ordinary folder.
        ASSERT_TRUE(QFile::link("/dev/full", full));
        DialogSeam::push(chosen);
        DialogSeam::push(ui::vbOK); // the JPEG writer's message
        viewer->Mastertoolbar->click("extractall");
        EXPECT_EQ(status(),
                  QStringLiteral("Error saving frame %1 to %2").arg(row.failing).arg(full));
        // With frame 3 failing, 0 to 2 must be readable pictures and 4 to 9 must be absent. With
        // frame 0 failing, this loop has nothing to check and 1 to 9 must be absent.
        for (int n = 0; n < row.failing; ++n)
            EXPECT_EQ(media_probe::videoStream(frameFile(chosen, n)).value("width").toInt(), 80)
                << "frame " << n;
        for (int n = row.failing + 1; n < 10; ++n)
            EXPECT_FALSE(QFile::exists(frameFile(chosen, n))) << "frame " << n;
        EXPECT_FALSE(MultiImage::loaded());
        EXPECT_FALSE(QFile::exists(Globals.AppFolder + "temp.bmp"));
        // The OK is queued for both rows, so one that was not needed is dropped here before it can
        // answer the next row's save dialog.
        DialogSeam::clear();
    }
}

// Extracting onto a full disk over earlier, smaller frame files of the same names: the frame
// that does not fit leaves its earlier file whole, and so does every frame after it.
TEST_F(MovieToolsTest, ExtractingOntoAFullDiskKeepsTheFramesItWouldReplace) {
    disk_limits::SmallDisk disk(512 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString chosen = disk.file("x.bmp");
    // At three bytes a pixel these 40 by 30 pictures take about 3,600 bytes, while an 80 by 60
    // frame takes 14,400. The room of the old file is therefore not enough for the new one.
    image_tools::makeTestBmp(folder.file("small.bmp"), 40, 30, "bgr24");
    const QByteArray earlier = testing_support::readFile(folder.file("small.bmp"));
    for (int n = 0; n < 10; ++n)
        testing_support::writeFile(frameFile(chosen, n), earlier);
    // The disk is filled only after the earlier frames are written. The movie itself is made in
    // the ordinary folder, so only the saving of frames meets the full disk.
    disk.fillAll();
    MovieViewer *viewer = openViewer(makeMovie(folder.file("clip.avi"), Sound::Without));
    ASSERT_NE(viewer, nullptr);
    DialogSeam::push(chosen);
    viewer->Mastertoolbar->click("extractall");
    EXPECT_EQ(status(), QStringLiteral("Error saving frame 0 to %1").arg(frameFile(chosen, 0)));
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(testing_support::readFile(frameFile(chosen, n)), earlier) << "frame " << n;
    // Ten frames and the filler make 11. Hidden files are counted as well, so a partly written
    // temporary file left on the disk would show up.
    EXPECT_EQ(QDir(disk.file("")).entryList(QDir::Files | QDir::Hidden).size(), 11); // and filler
}

namespace {

// Every picture of the movie in the order FFmpeg's decoder gives them, none repeated or left
// out whatever the timestamps say, as top-down RGB bytes.
std::vector<QByteArray> decodedPictures(const QString &path, int width, int height) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                            "-pix_fmt", "rgb24", "-"});
    // QProcess buffers what ffmpeg prints while this waits, so the output can be read in one piece
    // afterwards. The exit code is not checked here; callers compare the number of pictures
    // instead.
    ffmpeg.waitForFinished(60'000);
    const QByteArray all = ffmpeg.readAllStandardOutput();
    // 80 by 60 gives 14,400 bytes a picture. The raw stream has no headers, so this size is the
    // only thing that separates one picture from the next, and it must match the movie.
    const qsizetype size = qsizetype{width} * height * 3;
    std::vector<QByteArray> pictures;
    // Bytes at the end that do not fill a whole picture are left out.
    for (qsizetype at = 0; at + size <= all.size(); at += size)
        pictures.push_back(all.mid(at, size));
    return pictures;
}

// Which of the pictures is nearest to the one given.
int nearestPicture(const QByteArray &picture, const std::vector<QByteArray> &pictures) {
    // Adds up the byte differences to each candidate and keeps the smallest sum. On a tie the
    // earlier picture stays, and an empty list gives -1.
    int nearest = -1;
    long long least = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        long long difference = 0;
        // The bytes are compared as unsigned values. As signed ones, 250 would be read as -6, and
        // its distance to 10 would be 16 instead of 240.
        for (qsizetype b = 0; b < picture.size() && b < pictures[i].size(); ++b)
            difference += std::abs(static_cast<unsigned char>(picture[b]) -
                                   static_cast<unsigned char>(pictures[i][b]));
        if (nearest < 0 || difference < least) {
            nearest = static_cast<int>(i);
            least = difference;
        }
    }
    return nearest;
}

} // namespace

// MPEG-4 with B-frames, as many cameras and encoders write AVI files: the decoder hands its
// pictures out a frame late, and no frame may move or be lost for it.
TEST_F(MovieToolsTest, MoviesWithBFramesKeepEveryFrameInItsPlace) {
    const QString source = folder.file("bframes.avi");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=80x60:rate=10:duration=2",
                  "-c:v", "mpeg4", "-q:v", "2", "-bf", "2", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    // These twenty pictures are the reference for both halves of the test, the extracted files and
    // the recompressed movie.
    const std::vector<QByteArray> expected = decodedPictures(source, 80, 60);
    ASSERT_EQ(expected.size(), 20u);
    MovieViewer *viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);

    const QString chosen = folder.file("b.bmp");
    DialogSeam::push(chosen);
    viewer->Mastertoolbar->click("extractall");
    EXPECT_EQ(status(), QLatin1String("Done"));
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        // Nearness is enough, since only the order matters: if the frames came out one late, file
        // n would be nearest to picture n - 1.
        EXPECT_EQ(nearestPicture(media_probe::decodedRgb(frameFile(chosen, n), 80, 60), expected),
                  n);
    }

    const QString output = folder.file("full.avi");
    DialogSeam::push(output);
    DialogSeam::push(QString());
    viewer->Mastertoolbar->click("recompress");
    EXPECT_EQ(status(), QLatin1String("Recompressed"));
    const std::vector<QByteArray> recompressed = decodedPictures(output, 80, 60);
    ASSERT_EQ(recompressed.size(), 20u);
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        // Checks the order again after recompression, which the count of twenty alone would not
        // prove.
        EXPECT_EQ(nearestPicture(recompressed[static_cast<size_t>(n)], expected), n);
    }
}

// The user closes the viewer while its frames are being extracted: the studio goes on, every
// frame is saved, and the viewer stays until the extraction is over.
TEST_F(MovieToolsTest, ClosingTheViewerWhileItExtractsAllFramesWaitsForTheExtraction) {
    const QString source = makeMovie(folder.file("clip.avi"), Sound::Without);
    // A QPointer turns null when the viewer is deleted, which lets the test ask whether it is
    // still there without touching a dead object.
    QPointer<MovieViewer> viewer = openViewer(source);
    ASSERT_NE(viewer, nullptr);
    const QString chosen = folder.file("c.bmp");
    QTimer closer;
    bool closeTried = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Waiting for the file of frame 3 puts the close in the middle of the ten frames. The flag
        // limits it to one attempt, since the timer keeps firing.
        if (!QFile::exists(frameFile(chosen, 3)) || closeTried) return;
        closeTried = true;
        viewer->subWindow()->close(); // the close button of its caption
    });
    // With an interval of 0 the timer fires whenever events are processed, so it gets its turn
    // only if the extraction lets events through.
    closer.start(0);
    DialogSeam::push(chosen);
    viewer->Mastertoolbar->click("extractall");
    closer.stop();
    // If the extraction never processed events the close was not tried, and the checks below would
    // prove nothing.
    ASSERT_TRUE(closeTried);
    EXPECT_EQ(status(), QLatin1String("Done"));
    EXPECT_TRUE(QFile::exists(frameFile(chosen, 9)));
    // Carries out any deletion that the early close may have put off. Without this the viewer
    // could look alive simply because its deletion was still pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(viewer.isNull());
    EXPECT_TRUE(viewer->isEnabled());

    // Once it is over the viewer closes as ever.
    viewer->subWindow()->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
}
