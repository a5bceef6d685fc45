/*
 * Drives capture windows through messages, then compares the movie left on disk with the window's
 * status record, its last error and the status ids it reported. The usual path is to name a file,
 * write the parameters with setUp and start either a streaming capture or a series of single
 * shots. With yield on, the start message returns at once and the test waits with ended; with
 * yield off, the movie can be probed as soon as the message returns. Environment variables choose
 * the sound source, and tests that change them put them back.
 */
#include "CaptureFixture.h"
#include "DiskLimits.h"
#include "MediaProbe.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

using namespace capture;
using capture_fixture::ConnectedWindow;
using capture_fixture::reports;

namespace {

// Folds runs of the same id into one entry, so the result shows the order of phases and not how
// often each was reported. Reports 0, 0, BEGIN, END come out as 0, BEGIN, END. An id that returns
// after a different one is listed again.
std::vector<int> statusIds() {
    std::vector<int> ids;
    for (const auto &report : reports())
        if (ids.empty() || ids.back() != report.id) ids.push_back(report.id);
    return ids;
}

// The frame count comes from the file itself, where ffprobe-style numbers arrive as strings, hence
// toString before toInt. A failed ASSERT leaves only this helper; the calling test carries on.
void expectMovie(const QString &path, int frames, int width = 320, int height = 240) {
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    ASSERT_GT(QFileInfo(path).size(), 0);
    const QJsonObject stream = media_probe::videoStream(path);
    ASSERT_FALSE(stream.isEmpty()) << path.toStdString();
    EXPECT_EQ(stream["codec_name"].toString(), "rawvideo");
    EXPECT_EQ(stream["width"].toInt(), width);
    EXPECT_EQ(stream["height"].toInt(), height);
    EXPECT_EQ(stream["nb_frames"].toString().toInt(), frames);
}

// What the process writes to its standard error while this lives, kept in a file.
class StandardErrorCapture {
public:
    // Redirects the descriptor and not a C++ stream, so that text written by C libraries straight
    // to standard error is caught as well. The duplicate in saved_ is the way back.
    StandardErrorCapture() {
        EXPECT_TRUE(file_.open());
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the redirection before reading, so anything printed afterwards, such as a failed
    // expectation, reaches the real standard error.
    QByteArray written() {
        restore();
        return testing_support::readFile(file_.fileName());
    }

private:
    void restore() {
        // Makes a second call harmless: after written has restored the descriptor, saved_ is -1
        // and the destructor has nothing left to undo.
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

TEST(StreamingCapture, RecordsTheRequestedFramesInTheBackgroundAndReportsTheEnd) {
    ConnectedWindow window;
    testing_support::TempFolder folder;
    const QString movie = folder.file("movie.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    // Ten frames a second for two seconds gives the 20 frames expected below.
    window.setUp(10, 2, true);

    ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);
    EXPECT_EQ(window.status().fCapturingNow, 1); // returned at once, still capturing
    ASSERT_TRUE(window.ended());
    // The capture's end stays noted after later statuses, until it is asked for once.
    EXPECT_TRUE(capCaptureEnded(window.handle()));
    EXPECT_FALSE(capCaptureEnded(window.handle()));

    const CAPSTATUS status = window.status();
    EXPECT_EQ(status.fCapturingNow, 0);
    EXPECT_EQ(status.dwCurrentVideoFrame, 20u); // the slots of the file, dropped ones included
    // The test card makes its frames at the rate asked for: a dropped frame is the exception,
    // and each one is an empty chunk of the file, standing for the frame before it.
    EXPECT_LE(status.dwCurrentVideoFramesDropped, 5u);
    EXPECT_EQ(media_probe::aviChunks(movie).emptyVideo,
              static_cast<int>(status.dwCurrentVideoFramesDropped));
    EXPECT_TRUE(capLastError(window.handle()).isEmpty()); // the limit ended it
    EXPECT_EQ(statusIds().front(), 0);
    // Because statusIds folds repeats, index 1 is the first id that differs from the leading 0,
    // however many reports carried that 0.
    EXPECT_EQ(statusIds()[1], IDS_CAP_BEGIN);
    EXPECT_EQ(statusIds().back(), IDS_CAP_END);
    expectMovie(movie, 20);
    EXPECT_FALSE(QFile::exists(movie + ".part"));
}

TEST(StreamingCapture, WithoutYieldTheCallWaitsAndTheProgramsTimersWait) {
    ConnectedWindow window;
    testing_support::TempFolder folder;
    const QString movie = folder.file("exclusive.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    // Fifteen frames in one second, with yield off, so the message below returns only when the
    // recording is over.
    window.setUp(15, 1, false);
    int ticks = 0;
    QTimer programTimer;
    QObject::connect(&programTimer, &QTimer::timeout, [&] { ++ticks; });
    // At 50 ms this would fire about twenty times during the one-second capture if the program's
    // events were handled. A count of 0 shows that they were held back for the whole call.
    programTimer.start(50);

    ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(statusIds().back(), IDS_CAP_END);
    EXPECT_EQ(window.status().fCapturingNow, 0);
    expectMovie(movie, 15);
}

TEST(StreamingCapture, EndsOnEscapeAClickOrStopAndKeepsWhatWasRecorded) {
    struct Row {
        const char *how;
        std::function<void(ConnectedWindow &)> end;
    };
    const Row rows[] = {
        {"escape",
         [](ConnectedWindow &w) { QTest::keyClick(win::widgetOf(w.handle()), Qt::Key_Escape); }},
        {"left click",
         [](ConnectedWindow &w) {
             QTest::mouseClick(win::widgetOf(w.handle()), Qt::LeftButton, {}, QPoint(5, 5));
         }},
        {"stop message", [](ConnectedWindow &w) { EXPECT_EQ(w.send(WM_CAP_STOP), 1); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.how);
        ConnectedWindow window;
        testing_support::TempFolder folder;
        const QString movie = folder.file("aborted.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        // The 60-second limit lies beyond the two waits below, 10 and 30 seconds at most, so a
        // capture that ignores the row's action fails the test and cannot pass by reaching its
        // limit.
        window.setUp(20, 60, true);
        ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);
        // Waits until some frames exist, so that the movie has content when the capture is cut
        // short.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window.status().dwCurrentVideoFrame >= 3; }, 10000));
        row.end(window);
        ASSERT_TRUE(window.ended());
        const CAPSTATUS status = window.status();
        EXPECT_EQ(status.fCapturingNow, 0);
        // How many frames were recorded depends on timing, so the file is compared with the
        // window's own count and not with a fixed number.
        expectMovie(movie, static_cast<int>(status.dwCurrentVideoFrame));
    }
}

TEST(StreamingCapture, RefusesBadRequestsAndLeavesNoFile) {
    ConnectedWindow window;
    testing_support::TempFolder folder;
    // Three names that cannot be used: one in a folder that does not exist, an empty one and a
    // null pointer. Each must be answered with 0.
    EXPECT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, folder.file("missing/x.avi")), 0);
    EXPECT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, ""), 0);
    EXPECT_EQ(window.send(WM_CAP_FILE_SET_CAPTURE_FILEA, 0, 0), 0);

    const QString movie = folder.file("refused.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    struct Row {
        const char *what;
        double rate;
        unsigned limit;
    };
    // A zero rate leaves no frame duration to record with, so it blocks single frames as well. A
    // zero time limit blocks only the streaming capture.
    const Row rows[] = {{"rate 0", 0, 5}, {"time limit 0", 10, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        window.setUp(row.rate, row.limit, true);
        EXPECT_EQ(window.send(WM_CAP_SEQUENCE), 0);
        EXPECT_FALSE(capLastError(window.handle()).isEmpty());
        EXPECT_EQ(window.status().fCapturingNow, 0);
        EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME_OPEN), row.rate == 0 ? 0 : 1);
        // Closes the series that the time limit row has just opened, so no capture is left
        // running. In the rate row nothing was opened, and the answer is ignored in both.
        window.send(WM_CAP_SINGLE_FRAME_CLOSE);
    }
    // Lists every file in the folder, so a leftover under a temporary name would be noticed too.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());

    // A refused name leaves no way back to the previous file: capturing on regardless must
    // not record over the movie that is already there.
    testing_support::writeFile(movie, "earlier movie");
    for (const QString &refused : {folder.file("missing/y.avi"), QString()}) {
        SCOPED_TRACE(refused.toStdString());
        // Set again in each round because the refusal in the round before has dropped the name.
        // This way each bad name is tried against a window that did have a valid file.
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        EXPECT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, refused), 0);
        window.setUp(10, 1, false);
        EXPECT_EQ(window.send(WM_CAP_SEQUENCE), 0);
        EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME_OPEN), 0);
        EXPECT_EQ(testing_support::readFile(movie), "earlier movie");
    }
    QFile::remove(movie);

    // A folder that vanishes or turns read-only after the file was set.
    QDir(folder.path()).mkdir("gone");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, folder.file("gone/x.avi")), 1);
    QDir(folder.file("gone")).removeRecursively();
    window.setUp(10, 1, true);
    EXPECT_EQ(window.send(WM_CAP_SEQUENCE), 0);
    EXPECT_EQ(window.status().fCapturingNow, 0);
}

TEST(SingleFrameCapture, AppendsOneFramePerMessageUntilClosed) {
    ConnectedWindow window;
    testing_support::TempFolder folder;
    const QString movie = folder.file("series.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    // The rate sets the playback speed written to the movie, not the pace of the shots, which
    // follow the messages: seven shots sent in a row still play at 5 frames a second.
    window.setUp(5, 10, true);
    ASSERT_EQ(window.send(WM_CAP_SINGLE_FRAME_OPEN), 1);
    EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME_OPEN), 0); // one series at a time
    // An open series blocks a streaming capture too, since the window is already capturing.
    EXPECT_EQ(window.send(WM_CAP_SEQUENCE), 0);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(window.send(WM_CAP_SINGLE_FRAME), 1);
    CAPSTATUS status = window.status();
    EXPECT_EQ(status.fCapturingNow, 1);
    EXPECT_EQ(status.dwCurrentVideoFrame, 7u);
    EXPECT_FALSE(QFile::exists(movie)); // not until it is complete
    ASSERT_EQ(window.send(WM_CAP_SINGLE_FRAME_CLOSE), 1);
    EXPECT_EQ(statusIds().back(), IDS_CAP_END);
    EXPECT_TRUE(capCaptureEnded(window.handle()));
    expectMovie(movie, 7);
    const QJsonObject stream = media_probe::videoStream(movie);
    EXPECT_EQ(stream["avg_frame_rate"].toString(), "5/1");

    EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME), 0); // closed
    EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME_CLOSE), 0);
}

TEST(SingleFrameCapture, AnEmptySeriesLeavesNoFile) {
    ConnectedWindow window;
    testing_support::TempFolder folder;
    const QString movie = folder.file("empty.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    window.setUp(5, 10, true);
    ASSERT_EQ(window.send(WM_CAP_SINGLE_FRAME_OPEN), 1);
    // Closing without a single shot counts as a failure: the answer is 0, the last error gives the
    // cause and no file remains, not even an empty one.
    EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME_CLOSE), 0);
    EXPECT_EQ(capLastError(window.handle()), "no frame captured");
    EXPECT_EQ(window.status().dwCurrentVideoFrame, 0u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

// Where the file runs out of room: on a disk that fills up the movie keeps its index; a write
// refused all the same (a file size limit) keeps the frames before it without one.
struct OutOfRoom {
    // Serves as more than a label: the tests expect the window's last error to begin with exactly
    // this text, and the streaming test uses it to decide whether the movie must have an index.
    const char *reason;
    // Fills the pointers owned by the calling test, so the restriction outlives this call and
    // lasts through the recording. The folder arrives as a temporary one and is replaced only when
    // the movie has to go to the small disk.
    std::function<bool(std::unique_ptr<disk_limits::SmallDisk> &,
                       std::unique_ptr<disk_limits::FileSizeLimit> &, QString &)>
        prepare; // false when the machine cannot give that case
};

const OutOfRoom OutOfRoomCases[] = {
    {"disk full",
     [](auto &disk, auto &, QString &folder) {
         // At three bytes a pixel, a 320 by 240 frame takes 230400 bytes, so 3 MiB fills up after
         // about 13 frames. That is enough to pass the tests' minimum of more than 5 and still
         // quick to reach.
         disk = std::make_unique<disk_limits::SmallDisk>(3 * 1024 * 1024);
         folder = disk->file({});
         return disk->mounted();
     }},
    {"file too large",
     [](auto &, auto &limit, QString &) {
         limit = std::make_unique<disk_limits::FileSizeLimit>(3 * 1024 * 1024);
         return true;
     }},
};

TEST(StreamingCapture, ARecordingThatRunsOutOfRoomEndsAndKeepsItsFrames) {
    for (const OutOfRoom &row : OutOfRoomCases) {
        SCOPED_TRACE(row.reason);
        ConnectedWindow window;
        testing_support::TempFolder temp;
        QString folder = temp.path();
        std::unique_ptr<disk_limits::SmallDisk> disk;
        std::unique_ptr<disk_limits::FileSizeLimit> limit;
        // Skips only this row when the machine cannot provide it; the other one still runs.
        if (!row.prepare(disk, limit, folder)) {
            std::cout << "no " << row.reason << " case here: mounting a tmpfs needs root\n";
            continue;
        }
        const QString movie = QDir(folder).filePath("room.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        // Ten frames a second for 600 seconds asks for 6000 frames, far more than fit, so running
        // out of room has to end the capture first.
        window.setUp(10, 600, true);
        ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);
        ASSERT_TRUE(window.ended()); // by itself, long before the limit
        // Lifted before the checks, so that they do not run under it. In the disk row the pointer
        // is null and this does nothing.
        limit.reset();
        const CAPSTATUS status = window.status();
        EXPECT_EQ(status.fCapturingNow, 0);
        const auto frames = static_cast<int>(status.dwCurrentVideoFrame);
        EXPECT_GT(frames, 5);
        // The message has to agree with the status count: with 12 frames on a full disk it reads
        // "disk full: 12 frames kept".
        EXPECT_EQ(capLastError(window.handle()).toStdString(),
                  QStringLiteral("%1: %2 frames kept").arg(row.reason).arg(frames).toStdString());
        expectMovie(movie, frames);
        EXPECT_EQ(media_probe::decodedFrames(movie), frames);
        EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
        // Expects an index in the disk row and none in the other. The std::string makes this a
        // comparison of text and not of two pointers.
        EXPECT_EQ(media_probe::aviChunks(movie).index, row.reason == std::string("disk full"));
        EXPECT_FALSE(QFile::exists(movie + ".part"));
    }
}

// A series into a movie ends at the first shot that does not fit, with the shots before it.
TEST(SingleFrameCapture, ASeriesThatRunsOutOfRoomEndsWithTheFramesItHas) {
    for (const OutOfRoom &row : OutOfRoomCases) {
        SCOPED_TRACE(row.reason);
        ConnectedWindow window;
        testing_support::TempFolder temp;
        QString folder = temp.path();
        std::unique_ptr<disk_limits::SmallDisk> disk;
        std::unique_ptr<disk_limits::FileSizeLimit> limit;
        if (!row.prepare(disk, limit, folder)) {
            std::cout << "no " << row.reason << " case here: mounting a tmpfs needs root\n";
            continue;
        }
        const QString movie = QDir(folder).filePath("series.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        window.setUp(5, 10, true);
        ASSERT_EQ(window.send(WM_CAP_SINGLE_FRAME_OPEN), 1);
        int shots = 0;
        // Only successful shots are counted: if 13 fit, the fourteenth message answers 0 and shots
        // stays at 13. The bound of 1000 ends the loop should no shot ever be refused, and the
        // check below then fails.
        while (shots < 1000 && window.send(WM_CAP_SINGLE_FRAME) == 1)
            ++shots;
        limit.reset();
        ASSERT_GT(shots, 5);
        ASSERT_LT(shots, 1000);
        // The end is noted although no close message was sent: the refused shot itself finished
        // the series, which is why the later close has nothing to do and answers 0.
        EXPECT_TRUE(capCaptureEnded(window.handle()));
        EXPECT_EQ(window.status().fCapturingNow, 0);
        EXPECT_EQ(window.status().dwCurrentVideoFrame, static_cast<DWORD>(shots));
        EXPECT_EQ(capLastError(window.handle()).toStdString(),
                  QStringLiteral("%1: %2 frames kept").arg(row.reason).arg(shots).toStdString());
        EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME), 0); // the series is over
        EXPECT_EQ(window.send(WM_CAP_SINGLE_FRAME_CLOSE), 0);
        expectMovie(movie, shots);
        EXPECT_EQ(media_probe::decodeErrors(movie).toStdString(), "");
    }
}

TEST(StreamingCapture, TheFirstFrameIsTheTestCardTheRightWayUp) {
    ConnectedWindow window;
    auto *captureWindow = window.widget();
    // Changes a copy of the current format, so only the pattern differs and the size stays as the
    // window had it.
    VideoFormat bars = captureWindow->videoFormat();
    bars.pattern = "smptebars";
    ASSERT_TRUE(captureWindow->changeVideoFormat(bars));
    testing_support::TempFolder folder;
    const QString movie = folder.file("bars.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    window.setUp(10, 1, false);
    ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);
    ASSERT_GT(QFileInfo(movie).size(), 0);
    const QByteArray first = media_probe::decodedRgb(movie, 320, 240);
    // 230400 bytes, exactly one frame of 320 by 240 at three bytes a pixel.
    ASSERT_EQ(first.size(), 320 * 240 * 3);
    // Uncompressed video loses nothing, so the bytes must match exactly. The bars differ from top
    // to bottom, so a frame stored upside down would not compare equal.
    EXPECT_EQ(first, media_probe::referencePattern("smptebars", 320, 240));
}

TEST(StreamingCapture, RecordsSoundBesideTheFramesWhenASourceExists) {
    struct Row {
        WORD channels;
        WORD bits;
        DWORD samplesPerSecond;
        const char *codec;
    };
    const Row rows[] = {{1, 8, 11025, "pcm_u8"}, {2, 16, 44100, "pcm_s16le"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.codec);
        qputenv("MORVANEL_CAPTURE_AUDIO", "tone");
        // Declared before the window, so it runs after the window is gone, and it also runs when a
        // failed ASSERT leaves the test early.
        const auto noSoundAgain = qScopeGuard([] { qputenv("MORVANEL_CAPTURE_AUDIO", "none"); });
        ConnectedWindow window;
        EXPECT_EQ(window.status().fAudioHardware, 1);
        WAVEFORMATEX format;
        format.nChannels = row.channels;
        format.wBitsPerSample = row.bits;
        format.nSamplesPerSec = row.samplesPerSecond;
        ASSERT_EQ(window.send(WM_CAP_SET_AUDIOFORMAT, format), 1);
        testing_support::TempFolder folder;
        const QString movie = folder.file("sound.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        // Sound is switched on in a separate read and write before setUp. That call reads the
        // record back and changes only rate, limit and yield, so the sound flag survives it.
        CAPTUREPARMS parms;
        window.send(WM_CAP_GET_SEQUENCE_SETUP, parms);
        parms.fCaptureAudio = 1;
        window.send(WM_CAP_SET_SEQUENCE_SETUP, parms);
        window.setUp(10, 2, false);
        ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);

        expectMovie(movie, 20);
        const QJsonObject sound = media_probe::audioStream(movie);
        EXPECT_EQ(sound["codec_name"].toString(), row.codec);
        EXPECT_EQ(sound["channels"].toInt(), row.channels);
        // Dividing the file's sample count by this rate gives the length in seconds: at 11025
        // samples a second, two seconds are 22050 samples, and anything from 1.7 to 2.3 seconds is
        // accepted.
        EXPECT_EQ(sound["sample_rate"].toString().toUInt(), row.samplesPerSecond);
        // About the two seconds of the frames, give or take the start of the sound.
        EXPECT_NEAR(sound["nb_frames"].toString().toDouble() / row.samplesPerSecond, 2.0, 0.3);
        EXPECT_GT(window.status().dwCurrentWaveSamples, row.samplesPerSecond);
    }
}

// ALSA's default device on a card no machine has: the connection says there is no sound, and
// nothing of ALSA's own reaches the terminal.
TEST(StreamingCapture, WithoutASoundCardTheConnectionSaysSoWithoutALineOnTheTerminal) {
    testing_support::TempFolder folder;
    const QString configuration = folder.file("asound.conf");
    testing_support::writeFile(configuration,
                               "pcm.!default { type hw card \"MorvanelNoSuchCard\" }\n");
    // Both variables are set before the window exists, because the connection made in its
    // constructor is what looks for sound.
    qputenv("ALSA_CONFIG_PATH", configuration.toLocal8Bit());
    qputenv("MORVANEL_CAPTURE_AUDIO", "alsa");
    const auto noSoundAgain = qScopeGuard([] {
        qputenv("MORVANEL_CAPTURE_AUDIO", "none");
        qunsetenv("ALSA_CONFIG_PATH");
    });
    // Starts before the window is built and is read after the inner block has destroyed it, so
    // messages from connecting and from closing down are both covered.
    StandardErrorCapture terminal;
    {
        ConnectedWindow window;
        EXPECT_EQ(window.status().fAudioHardware, 0);
    }
    EXPECT_FALSE(terminal.written().contains("ALSA")) << terminal.written().toStdString();
}

TEST(StreamingCapture, WithoutASoundSourceRecordsFramesOnly) {
    ConnectedWindow window;
    EXPECT_EQ(window.status().fAudioHardware, 0);
    testing_support::TempFolder folder;
    const QString movie = folder.file("silent.avi");
    ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
    CAPTUREPARMS parms;
    window.send(WM_CAP_GET_SEQUENCE_SETUP, parms);
    // Asks for sound although the window has just reported none. The request must not make the
    // capture fail; the movie simply has no audio stream.
    parms.fCaptureAudio = 1;
    window.send(WM_CAP_SET_SEQUENCE_SETUP, parms);
    window.setUp(10, 1, false);
    ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1);
    expectMovie(movie, 10);
    EXPECT_TRUE(media_probe::audioStream(movie).isEmpty());
}

TEST(StreamingCapture, RecordsThroughTheChosenCompressor) {
    struct Row {
        const char *encoder;
        const char *codec;
        double framesPerSecond;
    };
    // The last row has a rate that is not a whole number. One second at 29.97 can hold 29 or 30
    // frames, which is why the count below is allowed to differ by one.
    const Row rows[] = {{"mjpeg", "mjpeg", 10}, {"ffv1", "ffv1", 10}, {"mpeg4", "mpeg4", 29.97}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.encoder);
        ConnectedWindow window;
        window.widget()->setCompressor(row.encoder);
        testing_support::TempFolder folder;
        const QString movie = folder.file("compressed.avi");
        ASSERT_EQ(window.sendText(WM_CAP_FILE_SET_CAPTURE_FILEA, movie), 1);
        window.setUp(row.framesPerSecond, 1, false);
        ASSERT_EQ(window.send(WM_CAP_SEQUENCE), 1) << capLastError(window.handle()).toStdString();
        const QJsonObject stream = media_probe::videoStream(movie);
        EXPECT_EQ(stream["codec_name"].toString(), row.codec);
        EXPECT_EQ(stream["width"].toInt(), 320);
        EXPECT_NEAR(stream["nb_frames"].toString().toInt(), row.framesPerSecond, 1);
        // Compression may alter pixel values, so only the size of the decoded frame is checked: it
        // proves that the stream can be decoded at full size.
        EXPECT_EQ(media_probe::decodedRgb(movie, 320, 240).size(), 320 * 240 * 3);
    }
}
