// Recordings of a private X desktop through the tray menu: AVI movies read back by ffprobe and
// ffmpeg, starts that fail or are cancelled (the older movie stays), frames the movie refuses,
// numbered image series that never overwrite, and a Wayland session where nothing is written.
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "screencap/MasterModule.h"
#include "screencap/RecorderSettings.h"
#include "screencap/SetupForm.h"
#include "screencap/WindowsAPI.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/screencap/ScreencapFixture.h"

#include "platform/avi/CompressOptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace {

using screencap::Recorder;
using screencap::SetupForm;

// Sets up the setup window for a recording and reads the outcome from three sides: the global
// Recorder together with the menu, the log of boxes shown, and the movie as a decoder sees it.
class Recording : public ScreencapFixture {
protected:
    // The setup window's fields as the user leaves them before "Record".
    SetupForm &prepare(int mode, const QString &path, int rateIndex = 9) {
        // The fields are filled in but not confirmed. A test that clicks "Record" straight away
        // therefore also shows that the start takes up what the window holds, without OK.
        loadProgram();
        SetupForm &form = SetupForm::instance();
        form.FileFormatMode->setListIndex(mode);
        form.FilenameField->setText(path);
        // The list counts from one frame a second, so the default index 9 is 10 frames a second.
        form.FrameRateList->setListIndex(rateIndex);
        // Unticked, so the pictures have the screen's size unless a test ticks the box afterwards.
        form.StrechImage->setValue(0);
        return form;
    }
    static bool isIdle() {
        SetupForm &form = SetupForm::instance();
        // The recorder's state and the menu must agree: a recording that ended but left "Stop" in
        // the menu, or left its movie open, is not idle.
        return !Recorder.Recording && !Recorder.MovieFile &&
               form.Menu->item(screencap::RecordItem)->text() == "Record" &&
               !form.Menu->item(screencap::SnapshotItem)->isEnabled() &&
               form.Menu->item(screencap::ExitItem)->isEnabled() &&
               form.Menu->item(screencap::SaveAsItem)->isEnabled();
    }
    static bool isRecording() {
        SetupForm &form = SetupForm::instance();
        // MovieFile is not asked about, because an image series counts as recording too and has no
        // movie file.
        return Recorder.Recording && form.Menu->item(screencap::RecordItem)->text() == "Stop" &&
               form.Menu->item(screencap::SnapshotItem)->isEnabled() &&
               !form.Menu->item(screencap::ExitItem)->isEnabled() &&
               !form.Menu->item(screencap::SetupItem)->isEnabled() &&
               !form.Menu->item(screencap::CopyToClipboardItem)->isEnabled();
    }
    // Boxes of the program's own failures (titled with the bare product name).
    static int failureBoxes() {
        // Counts over the whole log of the dialog seam, not since the last click. Tests that go
        // through several failures clear the log or compare with an earlier count. The title must
        // match exactly, which leaves out the start box with its version in the title.
        int count = 0;
        for (const auto &box : ui::DialogSeam::shown())
            count += box.kind == ui::DialogKind::MessageBox && box.title == "Pemrick";
        return count;
    }
    static QImage firstFrame(const QString &path, int width, int height) {
        const QByteArray rgb = media_probe::decodedRgb(path, width, height);
        if (rgb.isEmpty()) return {};
        // The image covers width * height * 3 bytes from the start of the buffer, which is the
        // first frame. copy() takes them over before the buffer is freed.
        return QImage(reinterpret_cast<const uchar *>(rgb.constData()), width, height, width * 3,
                      QImage::Format_RGB888)
            .copy();
    }
};

TEST_F(Recording, MovieAtTenFramesASecondPlaysAtItsRateAndLength) {
    struct Row {
        QString compressor;
        const char *codec;
    };
    // An empty compressor answer keeps full frames, which ffprobe calls rawvideo; "MJPG" gives
    // JPEG frames.
    for (const Row &row : {Row{"", "rawvideo"}, Row{"MJPG", "mjpeg"}}) {
        SCOPED_TRACE(row.codec);
        const QString movie = folder.file(QStringLiteral("movie-%1.avi").arg(row.codec));
        SetupForm &form = prepare(screencap::AviMovie, movie);
        // Two answers in the order of the dialogs: the compressor first, then the start box. The
        // click on "Record" returns with the recording under way.
        ui::DialogSeam::push(row.compressor);
        ui::DialogSeam::push(ui::vbOK);
        form.Menu->click(screencap::RecordItem);
        QElapsedTimer wall;
        wall.start();
        ASSERT_TRUE(isRecording());
        // The movie grows under its part name and takes its final name at the stop, so the two
        // checks around the stop look for opposite results.
        EXPECT_TRUE(QFile::exists(screencap::partPathOf(movie)));
        // 25 frames at 10 a second take about two and a half seconds.
        ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 25; },
                                               30000));
        // The same menu item stops the recording, as its text is "Stop" by now.
        form.Menu->click(screencap::RecordItem);
        // Read after the click has returned, so the measured time takes in the closing of the
        // movie as well.
        const double seconds = wall.elapsed() / 1000.0;
        EXPECT_TRUE(isIdle());
        EXPECT_FALSE(QFile::exists(screencap::partPathOf(movie)));
        EXPECT_EQ(failureBoxes(), 0);

        const QJsonObject video = media_probe::videoStream(movie);
        EXPECT_EQ(video["codec_name"].toString(), row.codec);
        EXPECT_EQ(video["width"].toInt(), Width);
        EXPECT_EQ(video["height"].toInt(), Height);
        EXPECT_EQ(video["r_frame_rate"].toString(), "10/1");
        // Every frame sits in its tenth of a second: the movie lasts as long as the recording.
        const media_probe::AviChunks chunks = media_probe::aviChunks(movie);
        // A tenth of a second for which no frame was taken holds an empty chunk. The program's
        // count leaves those out, so they are subtracted before comparing.
        EXPECT_EQ(chunks.video - chunks.emptyVideo, screencap::movieFramesWritten());
        // Ten chunks a second, with two to spare for the edges: 2.6 seconds measured allow at most
        // 28. More would make the movie play longer than the recording took.
        EXPECT_LE(chunks.video, seconds * 10 + 2);
        EXPECT_GE(chunks.video, screencap::movieFramesWritten());
        EXPECT_TRUE(chunks.index);
        EXPECT_EQ(media_probe::decodeErrors(movie), "");
        EXPECT_TRUE(showsQuadrants(firstFrame(movie, Width, Height)));
    }
}

// The compressor dialog a start shows, worked through its own controls as the user does:
// the compressor clicked in its list, the boxes ticked and the numbers typed, then OK.
struct CompressorChoice {
    QString caption;
    // No value means the box is unticked, which is not the same as a number of zero; the data rate
    // below follows the same rule.
    std::optional<int> keyFrameEvery;
    std::optional<int> dataRateKBytes;
};

// Returns nothing because ASSERT_EQ can only be used in a void function. OK comes last, since it
// closes the dialog with what the controls hold at that moment.
void chooseInDialog(avi::CompressOptionsDialog &dialog, const CompressorChoice &choice) {
    const auto found = dialog.compressorList->findItems(choice.caption, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // A list takes its mouse events on the viewport, and visualItemRect is given in the viewport's
    // coordinates.
    QTest::mouseClick(dialog.compressorList->viewport(), Qt::LeftButton, {},
                      dialog.compressorList->visualItemRect(found[0]).center());
    const auto tickAndType = [](QCheckBox *box, QSpinBox *number, std::optional<int> value) {
        // A click toggles the box, so it is made only where the present state differs from the
        // wanted one. Without a value the number is then left alone.
        if (box->isChecked() != value.has_value()) QTest::mouseClick(box, Qt::LeftButton);
        if (!value) return;
        // Selecting everything first makes the typed digits replace the old number; otherwise they
        // would be added to it.
        QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(number, QString::number(*value));
    };
    tickAndType(dialog.keyFrameCheck, dialog.keyFrameEvery, choice.keyFrameEvery);
    tickAndType(dialog.dataRateCheck, dialog.dataRateKBytes, choice.dataRateKBytes);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// Answers the compressor dialog once it shows, then lets the start box take `then`.
void answerCompressorDialog(const CompressorChoice &choice, const QVariant &then) {
    // The click on "Record" does not return while the dialog is open, so the dialog has to be
    // worked from a timer that fires in its event loop. The lambda holds copies of its arguments,
    // as this function has long returned by then.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, choice, then] {
        auto *dialog =
            qobject_cast<avi::CompressOptionsDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the dialog is touched, so that events handled during the clicks cannot
        // start the same work again. The timer is deleted later because its own signal is being
        // handled right now.
        poll->stop();
        poll->deleteLater();
        // Queued only now that the dialog is really open: an answer queued earlier would have been
        // taken for the compressor and the dialog would not have shown.
        ui::DialogSeam::push(then);
        chooseInDialog(*dialog, choice);
    });
    poll->start(20);
}

// "Key Frame Every" and "Data Rate" ticked in the dialog reach the movie: MPEG-4 with a key
// frame every 15 frames, or held to the data rate (a busy desktop that takes about 38 KB a
// frame at the dialog's quality, held to 15 KB).
TEST_F(Recording, KeyFramesAndDataRateChosenInTheDialogReachTheMovie) {
    std::vector<screen_pattern::Fill> tiles;
    // A fixed start value paints the same tiles in each run, so the size of the compressed frames
    // does not vary with the picture.
    unsigned seed = 7;
    for (int y = 0; y < Height; y += 4)
        for (int x = 0; x < Width; x += 4) {
            // Unsigned arithmetic wraps round by definition. The lowest eight bits are shifted out
            // because in such a generator they repeat after a short cycle; the 24 above them make
            // the colour. Noise in tiles of 4 x 4 pixels leaves the encoder little to save.
            seed = seed * 1103515245u + 12345u;
            tiles.push_back({QRect(x, y, 4, 4), QColor::fromRgb(seed >> 8 & 0xFFFFFF)});
        }
    ASSERT_TRUE(screen_pattern::paint(desktop->name(), tiles));
    constexpr int FramesPerSecond = 30;
    // 450 KB a second over 30 frames is the 15 KB a frame named above.
    constexpr int RateKBytes = 450;
    struct Row {
        const char *name;
        CompressorChoice choice;
    };
    const Row rows[] = {
        {"key frame every 15", {"MPEG-4 Part 2", 15, std::nullopt}},
        {"data rate", {"MPEG-4 Part 2", std::nullopt, RateKBytes}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString movie = folder.file(QString::fromLatin1(row.name).replace(' ', '-') + ".avi");
        SetupForm &form = prepare(screencap::AviMovie, movie, FramesPerSecond - 1);
        // Called before the click, which blocks in the dialog until the timer started here has
        // answered it.
        answerCompressorDialog(row.choice, ui::vbOK);
        form.Menu->click(screencap::RecordItem);
        ASSERT_TRUE(isRecording());
        // 46 frames reach from 0 to 45, enough for key frames at 0, 15, 30 and 45: the interval is
        // seen three times over.
        ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 46; },
                                               60000));
        form.Menu->click(screencap::RecordItem);
        EXPECT_EQ(media_probe::videoStream(movie)["codec_name"].toString(), "mpeg4");
        EXPECT_EQ(media_probe::decodeErrors(movie), "");
        const std::vector<media_probe::Packet> packets = media_probe::videoPackets(movie);
        ASSERT_GE(packets.size(), 46u);
        std::vector<int> keys;
        for (std::size_t i = 0; i < packets.size(); ++i)
            if (packets[i].key) keys.push_back(static_cast<int>(i));
        // The whole list of positions is compared, so a key frame too many is noticed as well as
        // one that is missing.
        if (row.choice.keyFrameEvery) {
            std::vector<int> everyFifteenth;
            for (std::size_t i = 0; i < packets.size(); i += 15)
                everyFifteenth.push_back(static_cast<int>(i));
            EXPECT_EQ(keys, everyFifteenth);
        } else {
            EXPECT_EQ(keys.size(), packets.size()); // unticked: every frame a key frame
        }
        if (row.choice.dataRateKBytes) {
            // Once the encoder has found its pace, the frames keep to the rate.
            double bytes = 0;
            // Takes the last 20 packets, leaving out the start, where the encoder is still
            // adjusting. The subtraction cannot wrap below zero, as at least 46 packets were
            // asserted above.
            for (std::size_t i = packets.size() - 20; i < packets.size(); ++i)
                bytes += packets[i].bytes;
            const double bytesPerSecond = bytes / 20 * FramesPerSecond;
            // The limit is 1.5 * 450 * 1024 = 691,200 bytes a second. Frames of 38 KB would come
            // to about 1,167,000, so an ignored data rate is caught while normal swings are
            // allowed.
            EXPECT_LT(bytesPerSecond, 1.5 * RateKBytes * 1024) << bytesPerSecond;
        }
        SetupForm::instance().exitProgram();
    }
}

TEST_F(Recording, MovieIsScaledToTheChosenSize) {
    const QString movie = folder.file("small.avi");
    SetupForm &form = prepare(screencap::AviMovie, movie, 29);
    // Ticked and given a size, but not confirmed with OK: the start applies the size by itself.
    form.StrechImage->setValue(1);
    form.FormatCombo->setText("160x120");
    ui::DialogSeam::push(QString());
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::RecordItem);
    ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 10; }));
    form.Menu->click(screencap::RecordItem);
    const QJsonObject video = media_probe::videoStream(movie);
    EXPECT_EQ(video["width"].toInt(), 160);
    EXPECT_EQ(video["height"].toInt(), 120);
    EXPECT_EQ(video["r_frame_rate"].toString(), "30/1");
    EXPECT_TRUE(showsQuadrants(firstFrame(movie, 160, 120)));
}

TEST_F(Recording, StartThatFailsOrIsCancelledLeavesTheOlderMovieAndTheProgramIdle) {
    struct Row {
        const char *name;
        QString movie;                 // "": the older movie's path
        std::vector<QVariant> answers; // a null variant is a cancel
        QString message;               // "": none of the program's own
    };
    const QString older = folder.file("older.avi");
    // The first two rows queue one answer, for the failure box: a path that cannot be created is
    // reported before the user is asked for a compressor. Under /proc not even root can create a
    // file, so that row holds whoever runs the test.
    const Row rows[] = {
        {"missing folder", folder.file("none/movie.avi"), {ui::vbOK}, "Can't create AVI File |"},
        {"unwritable file", "/proc/pemrick-movie.avi", {ui::vbOK}, "Can't create AVI File |"},
        {"compressor cancelled", "", {QVariant()}, ""},
        {"OK box cancelled", "", {QString(), ui::vbCancel}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew in each round, so every row starts from the same older movie.
        testing_support::writeFile(older, "an older movie");
        const QString movie = row.movie.isEmpty() ? older : row.movie;
        SetupForm &form = prepare(screencap::AviMovie, movie);
        // Clears the log too, so that the count of failure boxes below is for this row alone.
        ui::DialogSeam::clear();
        for (const QVariant &answer : row.answers) {
            if (answer.isNull())
                ui::DialogSeam::pushCancel();
            else
                ui::DialogSeam::push(answer);
        }
        form.Menu->click(screencap::RecordItem);
        EXPECT_TRUE(isIdle());
        EXPECT_EQ(failureBoxes(), row.message.isEmpty() ? 0 : 1);
        if (!row.message.isEmpty()) {
            EXPECT_EQ(lastBoxText(), row.message);
        }
        EXPECT_EQ(testing_support::readFile(older), "an older movie");
        // A start that got as far as creating its part file has to take it away again when the
        // user cancels.
        EXPECT_FALSE(QFile::exists(screencap::partPathOf(movie)));
        // Matters for the rows with a path of their own, where no file may have appeared. The
        // older movie is left out, as it is meant to exist.
        EXPECT_FALSE(QFile::exists(row.movie) && row.movie != older && !row.movie.isEmpty());
        SetupForm::instance().exitProgram();
    }
    // Confirmed, the new recording goes beside it.
    SetupForm &form = prepare(screencap::AviMovie, older);
    ui::DialogSeam::push(QString());
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::RecordItem);
    ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 3; }));
    form.Menu->click(screencap::RecordItem);
    // The new recording went to older1.avi, the first free numbered name, so the old bytes must
    // still be there.
    EXPECT_EQ(testing_support::readFile(older), "an older movie");
    EXPECT_EQ(media_probe::videoStream(folder.file("older1.avi"))["width"].toInt(), Width);
}

// An emptied file name, or a folder, names no movie: the start says so and writes nothing,
// neither in the folder nor in the folder the program started in.
TEST_F(Recording, MoviePathWithoutAFileNameStartsNothing) {
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end.
    const QString startFolder = QDir::currentPath();
    // A movie created from an empty name would land in the current folder. With that set to the
    // test's own folder, one listing covers both places.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const QString &path : {QString(), folder.path() + "/"}) {
        SCOPED_TRACE(path.toStdString());
        SetupForm &form = prepare(screencap::AviMovie, path);
        ui::DialogSeam::clear();
        // Answers for the compressor, the start box and a box after it, should any show.
        for (const QVariant &answer : {QVariant(QString()), QVariant(ui::vbOK), QVariant(ui::vbOK)})
            ui::DialogSeam::push(answer);
        form.Menu->click(screencap::RecordItem);
        EXPECT_TRUE(isIdle());
        EXPECT_EQ(lastBoxText(), "Can't create AVI File |");
        // Should a recording have started against the expectation above, it is stopped here so
        // that the next round does not begin in the middle of it.
        if (!isIdle()) form.Menu->click(screencap::RecordItem);
        // Hidden files are listed too, and the names are joined so that a failure prints what was
        // written.
        EXPECT_EQ(QDir(folder.path())
                      .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' '),
                  "");
        SetupForm::instance().exitProgram();
    }
    QDir::setCurrent(startFolder);
}

// A movie never replaces a file: where its name is taken, by a movie or by a recording under
// way elsewhere (its part file), or taken while it records, it goes to the next free numbered
// name, and what was there keeps every byte.
TEST_F(Recording, MovieWhoseNameIsTakenGoesToTheNextFreeNumber) {
    const QString asked = folder.file("screen.avi");
    struct Row {
        const char *name;
        QString takenBefore;         // a file made before the recording starts
        QString takenWhileRecording; // a file made while it records
        QString expected;
    };
    // The rows build on each other in one folder. The first leaves screen.avi, so the second gets
    // screen1.avi. In the third the part file blocks number 2 and the movie goes to 3. In the
    // fourth the recording starts with 4 as the next free number, loses it to a file made
    // meanwhile, and ends as 5.
    const Row rows[] = {
        {"free name", "", "", "screen.avi"},
        {"a movie there", "", "", "screen1.avi"},
        {"another recording under way", "screen2.avi.part", "", "screen3.avi"},
        {"name taken while recording", "", "screen4.avi", "screen5.avi"},
    };
    std::map<QString, QByteArray> kept; // every file there before, as it was
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.takenBefore.isEmpty()) {
            testing_support::writeFile(folder.file(row.takenBefore), "someone else's");
            kept[row.takenBefore] = "someone else's";
        }
        SetupForm &form = prepare(screencap::AviMovie, asked);
        ui::DialogSeam::push(QString());
        ui::DialogSeam::push(ui::vbOK);
        form.Menu->click(screencap::RecordItem);
        ASSERT_TRUE(isRecording());
        ASSERT_TRUE(
            testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 3; }));
        // Made while frames are being written, so the name was free at the start and is taken by
        // the time the movie gets its final name.
        if (!row.takenWhileRecording.isEmpty()) {
            testing_support::writeFile(folder.file(row.takenWhileRecording), "made meanwhile");
            kept[row.takenWhileRecording] = "made meanwhile";
        }
        form.Menu->click(screencap::RecordItem);
        EXPECT_TRUE(isIdle());
        EXPECT_EQ(failureBoxes(), 0);
        const QString movie = folder.file(row.expected);
        EXPECT_EQ(media_probe::decodeErrors(movie), "");
        EXPECT_EQ(media_probe::videoStream(movie)["width"].toInt(), Width);
        EXPECT_FALSE(QFile::exists(screencap::partPathOf(movie)));
        // Every round checks all files gathered so far, including the movies of earlier rounds and
        // the foreign part file.
        for (const auto &[name, bytes] : kept)
            EXPECT_EQ(testing_support::readFile(folder.file(name)), bytes) << name.toStdString();
        // Added after the comparison: from the next round on, this movie too must keep its bytes.
        kept[row.expected] = testing_support::readFile(movie);
        EXPECT_EQ(Recorder.FilePath, asked); // the setting stays as the user gave it
        SetupForm::instance().exitProgram();
    }
}

// A movie that cannot grow (a full disk, a file size limit) stops the recording with the frames
// it took, says so, and the movie keeps its name with its length and no torn chunk. The full
// disk was foreseen (its room is reserved ahead): the movie has its index too.
TEST_F(Recording, FrameTheMovieRefusesStopsAndKeepsTheFramesBefore) {
    for (const bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "file size limit");
        // Both are optional so that a round sets up only its own obstacle, and either is undone at
        // the end of the round.
        std::optional<disk_limits::SmallDisk> disk;
        std::optional<disk_limits::FileSizeLimit> limit;
        if (fullDisk) {
            // A full frame of 320 x 200 takes 320 * 200 * 3 = 192,000 bytes, so 3,000,000 bytes
            // have room for fifteen, and the limit of 2,000,000 below for ten.
            disk.emplace(3'000'000); // about fifteen frames of 320 x 200
            if (!disk->mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        const QString movie = fullDisk ? disk->file("full.avi") : folder.file("limited.avi");
        SetupForm &form = prepare(screencap::AviMovie, movie, 29);
        ui::DialogSeam::push(QString());
        ui::DialogSeam::push(ui::vbOK);
        ui::DialogSeam::push(ui::vbOK);          // the news that it stopped
        // Set as late as possible, after the program is loaded and the answers are queued, so that
        // it is the movie that runs into it.
        if (!fullDisk) limit.emplace(2'000'000); // about ten frames of 320 x 200
        form.Menu->click(screencap::RecordItem);
        // The result is kept and asserted only after the limit is lifted, so that the limit does
        // not get in the way of what follows.
        const bool stopped = testing_support::waitUntil([] { return !Recorder.Recording; }, 30000);
        limit.reset();
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(isIdle());
        EXPECT_TRUE(lastBoxText().contains("The recording stopped")) << lastBoxText().toStdString();
        // The two causes differ in the message as in the file. On the full disk room for the index
        // was set aside, so the box says nothing of it; under the size limit the index cannot be
        // added and the box says so.
        EXPECT_EQ(lastBoxText().contains("without an index"), !fullDisk)
            << lastBoxText().toStdString();
        EXPECT_EQ(lastBoxText().startsWith("The disk is full"), fullDisk)
            << lastBoxText().toStdString();
        EXPECT_TRUE(lastBoxText().contains(movie)) << lastBoxText().toStdString();
        EXPECT_GT(screencap::movieFramesWritten(), 2);
        // The box ends with the number of frames kept, which must be the program's own count.
        EXPECT_TRUE(lastBoxText().endsWith(QString::number(screencap::movieFramesWritten())));
        ASSERT_TRUE(QFile::exists(movie));
        EXPECT_FALSE(QFile::exists(screencap::partPathOf(movie)));
        EXPECT_EQ(media_probe::decodeErrors(movie), QString());
        const media_probe::AviChunks chunks = media_probe::aviChunks(movie);
        EXPECT_EQ(chunks.index, fullDisk);
        // Frames in the file and frames counted must agree: the refused frame is neither counted
        // nor left behind as half a chunk.
        EXPECT_EQ(chunks.video - chunks.emptyVideo, screencap::movieFramesWritten());
        // The length stored in the header is compared with the chunks really there, so it must
        // have been brought up to date after the failure.
        EXPECT_EQ(media_probe::videoStream(movie)["nb_frames"].toString().toInt(), chunks.video);
        EXPECT_TRUE(showsQuadrants(firstFrame(movie, Width, Height)));
        SetupForm::instance().exitProgram();
    }
}

TEST_F(Recording, DesktopThatGoesAwayStopsTheMovieWithItsFrames) {
    const QString movie = folder.file("gone.avi");
    SetupForm &form = prepare(screencap::AviMovie, movie);
    ui::DialogSeam::push(QString());
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::RecordItem);
    ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 3; }));
    // Queued before the display goes, because the box about the stopped recording comes up while
    // the test waits below.
    ui::DialogSeam::push(ui::vbOK);
    // Ends the X server under the running recording, so a later grab fails rather than a write.
    // What was recorded so far must still become a proper movie.
    desktop.reset();
    ASSERT_TRUE(testing_support::waitUntil([] { return !Recorder.Recording; }));
    EXPECT_TRUE(isIdle());
    EXPECT_TRUE(lastBoxText().contains("The recording stopped"));
    // The frames in the closed file must match the count, as after a normal stop.
    EXPECT_EQ(media_probe::aviChunks(movie).video - media_probe::aviChunks(movie).emptyVideo,
              screencap::movieFramesWritten());
}

TEST_F(Recording, SeriesNumberFramesFromOneAndNeverOverwrite) {
    struct Row {
        int mode;
        QString pattern;
        const char *magic;
    };
    for (const Row &row : {Row{screencap::JpegSeries, "Shot.jpg", "\xFF\xD8"},
                           Row{screencap::BmpSeries, "Shot.bmp", "BM"}}) {
        SCOPED_TRACE(row.pattern.toStdString());
        const QString pattern = folder.file(row.pattern);
        // Number 2 is taken beforehand, so three pictures must become 1, 3 and 4.
        const QString taken = screencap::ImageSeriesName(pattern, 2);
        testing_support::writeFile(taken, "kept");
        SetupForm &form = prepare(row.mode, pattern);
        // Confirmed here, since the tray click comes before any start and has to find the image
        // mode already in force.
        form.OKButton_Click();
        // Without a recording a click only says how to start one.
        ui::DialogSeam::push(ui::vbOK);
        form.SystemTray_MouseDown(1);
        EXPECT_TRUE(lastBoxText().startsWith("You need to start recording"));
        EXPECT_FALSE(QFile::exists(screencap::ImageSeriesName(pattern, 1)));

        form.Menu->click(screencap::RecordItem);
        EXPECT_TRUE(isRecording());
        // Three pictures by both ways, the left button on the tray icon and the menu's "Snapshot";
        // they share one run of numbers.
        form.SystemTray_MouseDown(1);
        form.Menu->click(screencap::SnapshotItem);
        form.SystemTray_MouseDown(1);
        form.Menu->click(screencap::RecordItem);
        EXPECT_TRUE(isIdle());
        EXPECT_EQ(testing_support::readFile(taken), "kept");
        for (int number : {1, 3, 4}) {
            const QString file = screencap::ImageSeriesName(pattern, number);
            ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
            EXPECT_TRUE(testing_support::readFile(file).startsWith(row.magic));
        }
        // Neither the stop nor the skipped number adds a picture of its own.
        EXPECT_FALSE(QFile::exists(screencap::ImageSeriesName(pattern, 5)));
        const QByteArray rgb =
            media_probe::decodedRgb(screencap::ImageSeriesName(pattern, 1), Width, Height);
        // No copy is needed here, as rgb outlives the image that borrows its bytes.
        EXPECT_TRUE(showsQuadrants(QImage(reinterpret_cast<const uchar *>(rgb.constData()), Width,
                                          Height, Width * 3, QImage::Format_RGB888)));
        EXPECT_EQ(failureBoxes(), 0);
        SetupForm::instance().exitProgram();
    }
}

// A frame that cannot be written (a missing folder, a full disk) is reported, leaves no file
// and leaves its number to the next frame, once there is room again; the recording goes on. A
// full disk is told as such, with the pictures the series kept before it.
TEST_F(Recording, SeriesFrameThatCannotBeWrittenIsReported) {
    enum class Cause { MissingFolder, FullDisk };
    struct Row {
        Cause cause;
        int mode;
        QString name;
        int takenBefore;
    };
    // The full disk is tried with no picture and with two before it, because the message differs:
    // it either says that none was written or gives the count and the last name.
    const Row rows[] = {
        {Cause::MissingFolder, screencap::JpegSeries, "missing/shot.jpg", 0},
        {Cause::FullDisk, screencap::JpegSeries, "shot.jpg", 0},
        {Cause::FullDisk, screencap::JpegSeries, "shot.jpg", 2},
        {Cause::FullDisk, screencap::BmpSeries, "shot.bmp", 2},
    };
    for (const Row &row : rows) {
        const bool fullDisk = row.cause == Cause::FullDisk;
        SCOPED_TRACE(testing::Message()
                     << (fullDisk ? "full disk, " : "missing folder, ") << row.name.toStdString()
                     << ", " << row.takenBefore << " taken before");
        std::optional<disk_limits::SmallDisk> disk;
        if (fullDisk) {
            disk.emplace(1 << 20);
            if (!disk->mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        const QString pattern = fullDisk ? disk->file(row.name) : folder.file(row.name);
        const QDir seriesFolder = QFileInfo(pattern).dir();
        // Lists by the series' own name, so the file that fills the disk is not counted. A folder
        // that does not exist gives an empty list.
        const auto series = [&] { return seriesFolder.entryList({"shot*"}, QDir::Files); };
        SetupForm &form = prepare(row.mode, pattern);
        // The log is not cleared between the rows, so the failure is counted against what was
        // there before.
        const int boxesBefore = failureBoxes();
        form.Menu->click(screencap::RecordItem);
        QStringList kept;
        for (int number = 1; number <= row.takenBefore; ++number) {
            form.Menu->click(screencap::SnapshotItem);
            kept << QFileInfo(screencap::ImageSeriesName(pattern, number)).fileName();
        }
        // The listing is sorted by name, which puts shot1 before shot2 as in the list built here.
        ASSERT_EQ(series(), kept);
        // Filled only once the earlier pictures are on the disk, so the next one is the first that
        // finds no room.
        if (fullDisk) disk->fillAll();
        ui::DialogSeam::push(ui::vbOK);
        form.Menu->click(screencap::SnapshotItem);
        // The number the failed picture would have had: 3 after two kept pictures, 1 when there
        // were none.
        const QString missing = screencap::ImageSeriesName(pattern, row.takenBefore + 1);
        QString told;
        if (!fullDisk) {
            told = "Cannot write " + missing;
        } else if (row.takenBefore == 0) {
            told = "The disk is full: " + missing +
                   " could not be written. No picture of the series was "
                   "written before it.";
        } else {
            told = "The disk is full: " + missing +
                   " could not be written. The series keeps the pictures taken before "
                   "it: " +
                   QString::number(row.takenBefore) + ", the last " +
                   screencap::ImageSeriesName(pattern, row.takenBefore);
        }
        EXPECT_EQ(lastBoxText().toStdString(), told.toStdString());
        EXPECT_EQ(failureBoxes(), boxesBefore + 1);
        EXPECT_TRUE(isRecording());
        // The same list as before the failure, so not even an empty or partial file may remain.
        EXPECT_EQ(series(), kept);
        for (const QString &file : kept) {
            // The earlier pictures are decoded in full, as a listing alone would not show one that
            // was damaged.
            const QByteArray rgb =
                media_probe::decodedRgb(seriesFolder.filePath(file), Width, Height);
            EXPECT_TRUE(showsQuadrants(QImage(reinterpret_cast<const uchar *>(rgb.constData()),
                                              Width, Height, Width * 3, QImage::Format_RGB888)))
                << file.toStdString();
        }
        if (fullDisk) {
            // Gives the disk its room back. The next picture must then take the very number that
            // failed, with no gap in the series.
            QFile::remove(disk->file("filler"));
            form.Menu->click(screencap::SnapshotItem);
            kept << QFileInfo(missing).fileName();
            EXPECT_EQ(series(), kept);
            const QByteArray rgb = media_probe::decodedRgb(missing, Width, Height);
            EXPECT_TRUE(showsQuadrants(QImage(reinterpret_cast<const uchar *>(rgb.constData()),
                                              Width, Height, Width * 3, QImage::Format_RGB888)));
        }
        form.Menu->click(screencap::RecordItem);
        EXPECT_TRUE(isIdle());
        SetupForm::instance().exitProgram();
    }
}

TEST_F(Recording, TrayLeftButtonInMovieModeDoesNothing) {
    SetupForm &form = prepare(screencap::AviMovie, folder.file("movie.avi"));
    // In movie mode the click brings up no box either, unlike in an image mode, where it explains
    // how to start.
    const auto boxes = ui::DialogSeam::shown().size();
    form.SystemTray_MouseDown(1);
    EXPECT_EQ(ui::DialogSeam::shown().size(), boxes);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Recording, SetupWindowAppliesAndStoresOnlyWhenConfirmed) {
    // Index 24 is 25 frames a second, which gives the interval of 1000 / 25 = 40 ms checked below.
    // The folder "Pics" need not exist, since only settings are stored.
    SetupForm &form = prepare(screencap::JpegSeries, folder.file("Pics/Shot.jpg"), 24);
    form.StrechImage->setValue(1);
    form.FormatCombo->setText("640x480");
    form.OKButton_Click();
    EXPECT_EQ(Recorder.FilePath, folder.file("Pics/Shot.jpg"));
    EXPECT_EQ(Recorder.CaptureMode, screencap::JpegSeries);
    EXPECT_EQ(Recorder.FrameRate, 25);
    EXPECT_EQ(Recorder.FrameInterval, 40);
    EXPECT_EQ(QSize(Recorder.TargetWidth, Recorder.TargetHeight), QSize(640, 480));
    // The default is a text the program would not store, so a key that was not written shows up as
    // such.
    const auto stored = [](const char *key) {
        return screencap::readRecorderSetting(QLatin1String(key), "<absent>");
    };
    EXPECT_EQ(stored("Mode"), "1");
    EXPECT_EQ(stored("Resize"), "Yes");
    EXPECT_EQ(stored("Path"), folder.file("Pics/Shot.jpg"));
    EXPECT_EQ(stored("FrameRate"), "25");
    // The size is stored as its position in the list, where 640x480 is entry 3 counted from 0.
    EXPECT_EQ(stored("Resolution"), "3");

    // Changed and cancelled: nothing applied; "Setup..." shows the applied values again,
    // the size controls keep what they show.
    form.FileFormatMode->setListIndex(screencap::BmpSeries);
    // Three controls are changed before the cancel, and two outcomes follow: mode and rate return
    // to the applied values when the window is opened again, while the size tick stays as it was
    // left.
    form.FrameRateList->setListIndex(0);
    form.StrechImage->setValue(0);
    form.Cancelbutton_Click();
    EXPECT_EQ(Recorder.CaptureMode, screencap::JpegSeries);
    EXPECT_EQ(stored("Mode"), "1");
    form.Menu->click(screencap::SetupItem);
    EXPECT_EQ(form.FilenameField->text(), folder.file("Pics/Shot.jpg"));
    EXPECT_EQ(form.FileFormatMode->ListIndex(), screencap::JpegSeries);
    EXPECT_EQ(form.FrameRateList->ListIndex(), 24);
    EXPECT_EQ(form.StrechImage->Value(), 0);
    EXPECT_FALSE(form.FrameRateList->isEnabled()); // a rate is only for movies
    // Browse takes the chosen name as it is.
    ui::DialogSeam::push(folder.file("elsewhere/pic"));
    form.BrowseButton_Click();
    EXPECT_EQ(form.FilenameField->text(), folder.file("elsewhere/pic"));
    // A cancelled dialog must leave the name alone, not empty the field.
    ui::DialogSeam::pushCancel();
    form.BrowseButton_Click();
    EXPECT_EQ(form.FilenameField->text(), folder.file("elsewhere/pic"));
}

// Without a notification area the setup window stays shown while a movie records: its OK
// cannot turn the movie into an image series or change its size under it. What was chosen
// is applied by OK once the recording has stopped.
TEST_F(Recording, SetupWindowShownDuringAMovieLeavesTheRecordingAsStarted) {
    const QString movie = folder.file("movie.avi");
    SetupForm &form = prepare(screencap::AviMovie, movie);
    ui::DialogSeam::push(QString());
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::RecordItem);
    ASSERT_TRUE(isRecording());
    ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 3; }));
    form.FileFormatMode->setListIndex(screencap::JpegSeries);
    form.StrechImage->setValue(1);
    form.FormatCombo->setText("160x120");
    // A real mouse click rather than a call of the handler: a disabled button ignores the click,
    // while the handler would run all the same.
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_FALSE(form.OKButton->isEnabled());
    const int framesAtOk = screencap::movieFramesWritten();
    // Five more frames after the click show that the movie is still growing, not merely that the
    // flag is still set.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return screencap::movieFramesWritten() >= framesAtOk + 5; }, 20000));
    EXPECT_TRUE(isRecording());
    EXPECT_EQ(Recorder.CaptureMode, screencap::AviMovie);
    form.Menu->click(screencap::RecordItem);
    EXPECT_TRUE(isIdle());
    EXPECT_EQ(failureBoxes(), 0);
    // One file under its final name: no picture of a series, and no part file left over.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).join(' '), "movie.avi");
    const QJsonObject video = media_probe::videoStream(movie);
    EXPECT_EQ(video["width"].toInt(), Width);
    EXPECT_EQ(video["height"].toInt(), Height);
    EXPECT_EQ(media_probe::decodeErrors(movie), "");

    // Stopped: OK applies what the window shows.
    ASSERT_TRUE(form.OKButton->isEnabled());
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_EQ(Recorder.CaptureMode, screencap::JpegSeries);
    EXPECT_EQ(QSize(Recorder.TargetWidth, Recorder.TargetHeight), QSize(160, 120));
    // Choosing the JPEG mode had already changed the extension in the file field; OK only takes
    // over what stands there.
    EXPECT_EQ(Recorder.FilePath, folder.file("movie.jpg"));
}

TEST_F(Recording, WaylandSessionSaysItNeedsX11AndWritesNothing) {
    // The fixture's own display setting is ended first, and the empty one below then stays in
    // force until the test returns.
    display.reset();
    DisplaySetting noX{QString()};
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    screencap::forgetDesktop();
    // Queued before Main(), which shows the box about the missing X11 session before it returns.
    ui::DialogSeam::push(ui::vbOK);
    screencap::Main(); // the splash closes itself
    const QString needsX11 = screencap::noDesktopText();
    EXPECT_TRUE(needsX11.contains("X11 session"));
    EXPECT_EQ(ui::DialogSeam::shown().front().text, needsX11);
    SetupForm &form = SetupForm::instance();
    form.FilenameField->setText(folder.file("movie.avi"));
    // Empties the log, so that the checks below see the boxes of the clicks and not the one from
    // the start.
    ui::DialogSeam::clear();
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::RecordItem);
    // A movie's start puts the reason inside a longer message, while the copy and the snapshot
    // below show the bare text.
    EXPECT_TRUE(lastBoxText().contains(needsX11));
    EXPECT_TRUE(isIdle());
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::CopyToClipboardItem);
    EXPECT_EQ(lastBoxText(), needsX11);
    // An image series can be started without a desktop, as nothing is grabbed until a picture is
    // asked for; the message comes with the snapshot.
    form.FileFormatMode->setListIndex(screencap::JpegSeries);
    form.Menu->click(screencap::RecordItem);
    ui::DialogSeam::push(ui::vbOK);
    form.Menu->click(screencap::SnapshotItem);
    EXPECT_EQ(lastBoxText(), needsX11);
    form.Menu->click(screencap::RecordItem);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The environment belongs to the whole process, so the variable must not stay behind for the
    // tests after this one.
    qunsetenv("WAYLAND_DISPLAY");
}

} // namespace
