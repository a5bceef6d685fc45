/*
 * Drives the upload window against a real local FTP server, or a peer that stays silent, and
 * judges the result by the server's files and the main window's status line. Each upload blocks in
 * the window's modal exec, so a test that wants to cancel starts a timer first and lets it fire
 * from the events that run during the upload. The target of the upload is read from the shared
 * Globals, which has to be filled before the window is run. After a finished or cancelled upload
 * the window is unloaded, and the next instance() builds a new one.
 */
#include "studio/upload/FTPImage.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/upload/Internet.h"
#include "studio/window/Master.h"
#include "tests/platform/inet/SilentPeer.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using studio::FTPImage;
using studio::Globals;
using testing_support::FtpServer;
using testing_support::randomBytes;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

void target(const FtpServer &server, const QString &directory) {
    Globals.FtpTarget.URL = server.host();
    // The port is kept in a signed 16-bit field, so one above 32767 is stored as a negative number
    // with the same bits: 50000 becomes -15536.
    Globals.FtpTarget.Port = static_cast<std::int16_t>(server.port());
    Globals.FtpTarget.Username = server.user();
    Globals.FtpTarget.Password = server.password();
    Globals.FtpTarget.Directory = directory;
}

// What UploadImageByFtp does: fill the request and show the window modally.
void uploadThroughWindow(const QString &path, const QString &remoteName = "fallback.jpg") {
    // The request is filled in before exec, which returns only once the window has closed; the
    // reference must not be used after that, since the window is unloaded by then.
    FTPImage &window = FTPImage::instance();
    window.UploadFilePath = path;
    window.UploadRemoteName = remoteName;
    window.exec();
}

// The window is gone when an upload ends, so its outcome is read here.
QString mainStatus() {
    return studio::Master::instance().StatusString->Caption();
}

} // namespace

class FTPImageWindow : public testing::Test {
protected:
    void SetUp() override {
        studio::writeSetting(studio::StudioSettings::HangUpAfterUpload, "0");
        Globals.AppFolder = appFolder.path() + "/";
        // Uploads run under the main window, whose status line tells their outcome.
        studio::Master::instance();
    }
    TempFolder appFolder;
    TempFolder local;
};

TEST_F(FTPImageWindow, UploadsTheStillIntoTheChosenFolderAndCloses) {
    FtpServer server;
    server.makeFolder("cam");
    target(server, "cam");
    const QByteArray bytes = randomBytes(12'345);
    writeFile(local.file("shot0001.jpg"), bytes);

    // The fallback name is passed by default, yet the still has to arrive under its own file name.
    uploadThroughWindow(local.file("shot0001.jpg"));

    EXPECT_EQ(readFile(server.file("cam/shot0001.jpg")), bytes);
    EXPECT_FALSE(QFile::exists(server.file("cam/fallback.jpg")));
    // Success leaves the status line empty; text stays there only for a failure.
    EXPECT_EQ(mainStatus(), "");
    EXPECT_EQ(studio::Internet::UploadPercent, 100);
}

TEST_F(FTPImageWindow, FailedUploadsSaySoAndPutNothingElsewhere) {
    FtpServer server;
    writeFile(local.file("shot.jpg"), randomBytes(500));
    struct Row {
        const char *scenario;
        QString directory;
        QString password;
        QString localFile;
        QString status;
    };
    // One row for each stage that can fail: changing the folder, logging in, and opening the local
    // file. An empty directory means that no folder is chosen.
    const Row rows[] = {
        {"missing folder", "missing", server.password(), local.file("shot.jpg"),
         "Upload failed: Can't change directory."},
        {"wrong password", "", "wrong", local.file("shot.jpg"),
         "Upload failed: Error:The login request was denied"},
        {"unreadable still", "", server.password(), local.file("gone.jpg"),
         "Upload failed: Error:Cannot open the local file " + local.file("gone.jpg")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        target(server, row.directory);
        // Set after target(), which has just filled in the server's right password.
        Globals.FtpTarget.Password = row.password;
        uploadThroughWindow(row.localFile);
        // Compared by its start only, because further detail may follow the fixed part.
        EXPECT_TRUE(mainStatus().startsWith(row.status)) << mainStatus().toStdString();
        EXPECT_FALSE(mainStatus().contains(server.password()));
        // Both names are checked for every row, as the last row would upload gone.jpg and the
        // others shot.jpg.
        EXPECT_FALSE(QFile::exists(server.file("shot.jpg")));
        EXPECT_FALSE(QFile::exists(server.file("gone.jpg")));
    }
}

// Cancel, or Escape as in any dialog: the window stays up until the upload has stopped, and
// the file is not sent on unseen.
TEST_F(FTPImageWindow, CancelStopsTheUploadWithoutPullingTheWindowFromUnderIt) {
    FtpServer server;
    target(server, "");
    // Large enough that the transfer is still under way when the timer gets its turn; a small file
    // could be sent whole before the cancel.
    const qint64 size = 40'000'000;
    writeFile(local.file("big.jpg"), randomBytes(size));
    const std::pair<const char *, std::function<void(FTPImage &)>> ways[] = {
        {"Cancel button", [](FTPImage &window) { window.Command1->click(); }},
        {"Escape key", [](FTPImage &window) { QTest::keyClick(&window, Qt::Key_Escape); }},
    };
    for (const auto &[way, cancelUpload] : ways) {
        SCOPED_TRACE(way);
        FTPImage &window = FTPImage::instance();
        // Becomes null when the window is destroyed, so the timer's callback can tell, even right
        // after its own cancel, whether the window still exists.
        QPointer<FTPImage> guard(&window);
        bool aliveAfterCancel = false;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            // Waits until the remote file is open, so that the cancel falls in the middle of the
            // transfer and not while the window connects.
            if (!guard || !guard->uploadRunning() || !studio::Internet::FtpRemoteFile) return;
            // Stopped first, because the cancel may let events run and this callback would then
            // cancel a second time.
            cancel.stop();
            cancelUpload(*guard);
            // Taken straight after the cancel: the window has to be still there and visible, as
            // the upload below it on the call stack has not returned yet.
            aliveAfterCancel = guard && guard->isVisible();
        });
        // An interval of zero fires each time events are handled, first inside exec.
        cancel.start(0);
        uploadThroughWindow(local.file("big.jpg"));

        EXPECT_TRUE(aliveAfterCancel);
        EXPECT_TRUE(mainStatus().startsWith("Upload failed: Error:The operation was cancelled"))
            << mainStatus().toStdString();
        // Holds for a part of the file as well as for none, since QFileInfo gives size 0 for a
        // file that does not exist.
        EXPECT_LT(QFileInfo(server.file("big.jpg")).size(), size);
        EXPECT_FALSE(FTPImage::loaded());
    }
}

// Cancel pressed while the window still connects: nothing is uploaded, and the window says so.
TEST_F(FTPImageWindow, CancelBeforeTheTransferStartsUploadsNothing) {
    FtpServer server;
    target(server, "");
    writeFile(local.file("early.jpg"), randomBytes(500));
    FTPImage &window = FTPImage::instance();
    QPointer<FTPImage> guard(&window);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // Unlike the test above, this does not wait for a remote file, so the cancel comes at the
        // first event handled once the upload is running.
        if (!guard || !guard->uploadRunning()) return;
        cancel.stop();
        guard->Command1->click();
    });
    cancel.start(0);
    uploadThroughWindow(local.file("early.jpg"));

    EXPECT_FALSE(QFile::exists(server.file("early.jpg")));
    // Only the prefix is fixed, since the reason depends on how far the connection had come when
    // the cancel arrived.
    EXPECT_TRUE(mainStatus().startsWith("Upload failed: ")) << mainStatus().toStdString();
    EXPECT_FALSE(FTPImage::loaded());
}

// A server that takes the connection and never says a word: while the upload waits for it
// the window is drawn and its Cancel heard, and Cancel ends the wait at once, not at the
// session's time-out.
TEST_F(FTPImageWindow, ASilentServerLeavesTheWindowAnsweringAndCancelEndsTheWait) {
    SilentPeer server;
    Globals.FtpTarget = {"127.0.0.1", "cam", "secret", "",
                         static_cast<std::int16_t>(server.port())};
    writeFile(local.file("quiet.jpg"), randomBytes(500));
    FTPImage &window = FTPImage::instance();
    QPointer<FTPImage> guard(&window);
    // Counts paint events and returns false, so that the window still receives them and draws
    // itself.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } painted;
    bool cancelled = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Only while the upload still waits for the server's greeting.
        if (!guard || !guard->uploadRunning() || !server.called() ||
            studio::Internet::UploadProgressText != "Connecting...")
            return;
        // Until a paint has been counted, each tick asks for another one and leaves Cancel alone.
        // The click therefore proves that the window was drawn during the wait. Installing the
        // same filter again does not make it count twice.
        if (painted.paints == 0) {
            // The window is asked to draw itself again, as a window uncovered on the desktop.
            guard->installEventFilter(&painted);
            guard->update();
            return;
        }
        user.stop();
        guard->Command1->click();
        // Reached only when the click has returned, so a true value shows that Cancel was handled
        // during the wait.
        cancelled = true;
    });
    user.start(5);
    uploadThroughWindow(local.file("quiet.jpg"));

    EXPECT_GT(painted.paints, 0);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(mainStatus().startsWith("Upload failed: Error:The operation was cancelled"))
        << mainStatus().toStdString();
    EXPECT_FALSE(FTPImage::loaded());
}

TEST_F(FTPImageWindow, PlaysTheUploadAnimationWhenItShips) {
    QProcess ffmpeg;
    // The container is named with -f avi because ffmpeg cannot tell it from this file extension.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x32:rate=5",
                            "-t", "1", "-c:v", "mjpeg", "-f", "avi", appFolder.file("qn2kua.iva")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    // The clip has to be in place before this call, as the window looks for it while it is built.
    // There is no exec here, so Command1_Click can unload the window at once.
    FTPImage &withClip = FTPImage::instance();
    EXPECT_FALSE(withClip.Animation1->isHidden());
    EXPECT_TRUE(withClip.Animation1->isPlaying());
    EXPECT_EQ(withClip.ProgressBar->minimum(), 1);
    EXPECT_EQ(withClip.ProgressBar->value(), 1);
    EXPECT_EQ(withClip.ProgressBar->maximum(), 100);
    EXPECT_EQ(withClip.Status->Caption(), "Connecting...");
    withClip.Command1_Click();
    EXPECT_FALSE(FTPImage::loaded());

    QFile::remove(appFolder.file("qn2kua.iva"));
    // A new window, since the first was unloaded; without the clip it hides the animation.
    FTPImage &without = FTPImage::instance();
    EXPECT_TRUE(without.Animation1->isHidden());
    without.Command1_Click();
}
