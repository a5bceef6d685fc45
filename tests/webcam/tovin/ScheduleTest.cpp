// Publication on the schedule: the clock fires once the time is reached (late too), a fixed
// time already gone never fires, a stop during a run stands, and a run sends the stamped
// picture to every usable server of the list, skipping the ones it cannot use.
#include "common/imagejpeg/ImageJpeg.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/systemtray/SystemTray.h"
#include "controls/ftptransfer/FTPTransfer.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/support/FtpServer.h"
#include "tests/support/UnusedPort.h"
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/webserver/WebServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <optional>

using namespace tovin_tests;
using testing_support::FtpServer;
using testing_support::readFile;

namespace {

void writeFixedTime(const QDateTime &moment) {
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("0"));
    const auto number = [](int value) { return programsettings::SignedNumberText(value); };
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("YEAR"), number(moment.date().year()));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("MONTH"), number(moment.date().month()));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("DAY"), number(moment.date().day()));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("HOUR"), number(moment.time().hour()));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("MINUTE"),
                 number(moment.time().minute()));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("SECOND"),
                 number(moment.time().second()));
}

void writeServer(int number, const QString &address, int port, const QString &login,
                 const QString &password, const QString &folder) {
    const auto key = [number](const char *name) {
        return QStringLiteral("%1%2").arg(QLatin1String(name)).arg(number, 5, 10, QLatin1Char('0'));
    };
    writeSetting(QStringLiteral("FTP"), key("ADDRESS"), address);
    writeSetting(QStringLiteral("FTP"), key("PORT"), programsettings::SignedNumberText(port));
    writeSetting(QStringLiteral("FTP"), key("LOGIN"), login);
    programsettings::WriteProtectedSetting(QStringLiteral("VELSTRO"), QStringLiteral("FTP"),
                                           key("PASSWORD"), password);
    writeSetting(QStringLiteral("FTP"), key("URL"), folder);
}

bool isGreen(QRgb pixel) {
    return qGreen(pixel) > 180 && qRed(pixel) < 80 && qBlue(pixel) < 80;
}

// Uploading switched on, to `target` as the one server (at `port` when it is given).
void uploadTo(const FtpServer &target, std::optional<quint16> port = std::nullopt) {
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("SERVERS"), QStringLiteral(" 1"));
    writeServer(1, target.host(), port.value_or(target.port()), target.user(), target.password(),
                QString());
}

} // namespace

TEST_F(MasterTest, ClockFiresOnceTheTimeIsReachedAlsoLate) {
    struct Row {
        const char *name;
        QTime startAt; // when the schedule starts (interval 30 s unless fixed is set)
        QTime fixed;   // a fixed time, or none for the default interval
        QTime tickAt;  // the clock at the tick
        bool publishes;
    };
    const Row rows[] = {
        {"a second before the interval's end", QTime(10, 0, 45), QTime(), QTime(10, 1, 14), false},
        {"on the interval's end", QTime(10, 0, 45), QTime(), QTime(10, 1, 15), true},
        {"the minute missed while asleep", QTime(10, 0, 45), QTime(), QTime(10, 7, 2), true},
        {"fixed, later in its minute", QTime(10, 0, 0), QTime(10, 0, 20), QTime(10, 0, 59), true},
        {"fixed, gone by at the start", QTime(10, 0, 0), QTime(9, 59, 30), QTime(10, 0, 1), false},
        {"fixed, started in its minute", QTime(10, 0, 40), QTime(10, 0, 20), QTime(10, 0, 41),
         true},
    };
    webcam::Master &master = load();
    const QDate day(2027, 2, 28);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fixed.isValid())
            writeFixedTime(QDateTime(day, row.fixed));
        else
            writeSetting(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("1"));
        QFile::remove(published());
        setClock(QDateTime(day, row.startAt));
        master.FTPRun();
        setClock(QDateTime(day, row.tickAt));
        master.MasterTimer->fire();
        EXPECT_EQ(QFile::exists(published()), row.publishes);
        if (row.publishes && !row.fixed.isValid()) {
            // The next time counts from the end of the run.
            EXPECT_EQ(master.NextUpdate(),
                      (schedule::UpdateTime{2027, 2, 28, 10, std::int16_t(row.tickAt.minute()),
                                            std::int16_t(row.tickAt.second() + 30)}));
            EXPECT_TRUE(master.MasterTimer->Enabled());
        }
        if (row.publishes && row.fixed.isValid()) {
            EXPECT_FALSE(master.MasterTimer->Enabled());
        }
        master.FTPStop();
    }
}

TEST_F(MasterTest, StopDuringARunStands) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    uploadTo(server);
    webcam::Master &master = load();
    master.FTPRun();
    QObject::connect(master.FTPEngine, &FTPTransfer::Connecting, &master,
                     [&master] { master.FTPStop(); });
    setClock(clock_.addSecs(30));
    master.MasterTimer->fire();
    EXPECT_FALSE(master.MasterTimer->Enabled());
    EXPECT_FALSE(master.scheduleRunning());
    EXPECT_EQ(readFile(server.file(QStringLiteral("webcam.jpg"))), readFile(published()));
}

TEST_F(MasterTest, RunSendsTheStampedPictureToEveryUsableServer) {
    FtpServer first;
    FtpServer second;
    ASSERT_TRUE(first.isRunning() && second.isRunning());
    first.makeFolder(QStringLiteral("up"));
    second.makeFolder(QStringLiteral("pub"));
    const quint16 closedPort = testing_support::unusedPort();
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("SERVERS"), QStringLiteral(" 7"));
    writeServer(1, first.host(), first.port(), first.user(), first.password(),
                QStringLiteral("up"));
    writeServer(2, QStringLiteral("127.0.0.1"), closedPort, first.user(), first.password(),
                QString());
    writeServer(3, second.host(), second.port(), second.user(), second.password(),
                QStringLiteral("pub"));
    writeServer(4, first.host(), first.port(), first.user(), first.password(),
                QStringLiteral("missing"));
    writeServer(5, second.host(), second.port(), second.user(), second.password(), QString());
    // Entry 6 names no port, entry 7 holds a password sealed for somebody else: both skipped.
    writeServer(6, first.host(), first.port(), first.user(), first.password(), QString());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("PORT00006"), QStringLiteral("70000"));
    writeServer(7, first.host(), first.port(), first.user(), first.password(), QString());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("PASSWORD00007"), QStringLiteral("garbage"));
    // A green caption on a green box at the top left, and an archive copy of every picture.
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("TEXT"), QStringLiteral(" 1"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("TEXTSTRING"),
                 QStringLiteral("%DATE %TIME"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("TEXTCOLOR"), QStringLiteral(" 65280"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("BACK"), QStringLiteral(" 65280"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("TRANS"), QStringLiteral(" 0"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("SAVEACOPY"), QStringLiteral(" 1"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("PATH"),
                 folder_.file(QStringLiteral("archive")));
    QDir(folder_.path()).mkpath(QStringLiteral("archive"));
    writeFixedTime(clock_);

    webcam::Master &master = load();
    master.FTPRun();
    master.MasterTimer->fire();

    const QByteArray picture = readFile(published());
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(readFile(first.file(QStringLiteral("up/webcam.jpg"))), picture);
    EXPECT_EQ(readFile(second.file(QStringLiteral("pub/webcam.jpg"))), picture);
    EXPECT_EQ(readFile(second.file(QStringLiteral("webcam.jpg"))), picture);
    // Entry 4's folder is missing: nothing lands in its login folder instead, nor does entry
    // 6's or 7's picture.
    EXPECT_FALSE(QFile::exists(first.file(QStringLiteral("webcam.jpg"))));
    const QImage decoded = decodeJpeg(published());
    ASSERT_FALSE(decoded.isNull());
    EXPECT_TRUE(isGreen(decoded.pixel(2, 2)));
    EXPECT_FALSE(isGreen(decoded.pixel(decoded.width() - 3, decoded.height() - 3)));
    EXPECT_FALSE(
        decodeJpeg(folder_.file(QStringLiteral("archive/16-12-2026___09-05-03.JPG"))).isNull());
    // No work file is left beside the picture.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("webcam.jpg")});

    // Published again in the same second: a second archive copy, not the first overwritten.
    master.FTPNow();
    EXPECT_TRUE(QFile::exists(folder_.file(QStringLiteral("archive/16-12-2026___09-05-03_2.JPG"))));
}

TEST_F(MasterTest, UploadSwitchedOffSendsNothing) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("0"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("SERVERS"), QStringLiteral(" 1"));
    writeServer(1, server.host(), server.port(), server.user(), server.password(), QString());
    webcam::Master &master = load();
    master.FTPNow();
    EXPECT_FALSE(decodeJpeg(published()).isNull());
    EXPECT_TRUE(QDir(server.file(QString())).entryList(QDir::Files).isEmpty());
    // The "ftp" switch writes the key the next run reads.
    master.OtherToolbar->click(QStringLiteral("ftp"));
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")), QStringLiteral("1"));
    master.FTPNow();
    EXPECT_EQ(readFile(server.file(QStringLiteral("webcam.jpg"))), readFile(published()));
}

TEST_F(MasterTest, AFailedWriteKeepsTheOldPictureAndSaysSoInTheStatus) {
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("FILENAME"),
                 QStringLiteral("missing-folder/webcam.jpg"));
    webcam::Master &master = load();
    EXPECT_FALSE(master.CaptureAndSaveImage(JpegFailureReport::Silent));
    EXPECT_TRUE(master.statusText().startsWith(QStringLiteral("Error writing ")));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("FILENAME"), QStringLiteral("webcam.jpg"));
    ASSERT_TRUE(master.CaptureAndSaveImage(JpegFailureReport::Silent));
    const QByteArray before = readFile(published());
    {
        // A file size limit makes the write fail, as a full disk would (permissions do not stop
        // the root user the tests may run as).
        const disk_limits::FileSizeLimit limit(100);
        EXPECT_FALSE(master.CaptureAndSaveImage(JpegFailureReport::Silent));
    }
    EXPECT_EQ(readFile(published()), before);
    EXPECT_FALSE(decodeJpeg(published()).isNull());
}

TEST_F(MasterTest, AScheduledFailureStaysInSightUntilItsStepWorksOrTheUserActs) {
    // Each way makes the step fail for the root user too: a missing folder, a file where the
    // archive folder should be, a server port with nothing listening and a server whose disk is
    // full.
    struct Row {
        const char *name;
        std::function<void()> breakStep;
        std::function<void()> mendStep;
        QString failureStart;
    };
    const QString archive = folder_.file(QStringLiteral("archive"));
    FtpServer server;
    FtpServer::Options fullDisk;
    fullDisk.fileSizeLimit = 1000;
    FtpServer full(fullDisk);
    ASSERT_TRUE(server.isRunning() && full.isRunning());
    const quint16 closedPort = testing_support::unusedPort();
    const QString writeError = QStringLiteral("Error writing ");
    const Row rows[] = {
        {"the published picture",
         [] {
             writeSetting(QStringLiteral("IMAGE"), QStringLiteral("FILENAME"),
                          QStringLiteral("missing-folder/webcam.jpg"));
         },
         [] {
             writeSetting(QStringLiteral("IMAGE"), QStringLiteral("FILENAME"),
                          QStringLiteral("webcam.jpg"));
         },
         writeError},
        {"the archive copy",
         [&] {
             writeSetting(QStringLiteral("IMAGE"), QStringLiteral("SAVEACOPY"),
                          QStringLiteral(" 1"));
             writeSetting(QStringLiteral("IMAGE"), QStringLiteral("PATH"), archive);
             QDir(archive).removeRecursively();
             testing_support::writeFile(archive, "not a folder");
         },
         [&] {
             QFile::remove(archive);
             QDir().mkpath(archive);
         },
         writeError},
        {"the upload, nothing listening", [&] { uploadTo(server, closedPort); },
         [&] { uploadTo(server); }, QStringLiteral("Server skipped: 1 (127.0.0.1)")},
        {"the upload, the server's disk full", [&] { uploadTo(full); }, [&] { uploadTo(server); },
         QStringLiteral("Transfer failed: 1 (127.0.0.1)")},
    };
    webcam::Master &master = load();
    const QString nextUpdate = QStringLiteral(" Next Update: ");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.breakStep();
        master.FTPRun();
        const auto runDue = [&] {
            setClock(clock_.addSecs(30));
            master.MasterTimer->fire();
        };
        runDue();
        const QString failure = master.StandingFailure();
        ASSERT_TRUE(failure.startsWith(row.failureStart)) << failure.toStdString();
        EXPECT_EQ(master.SystemTray->ToolTip(), failure);
        // The ticks that count down to the next run leave it where it is.
        for (int tick = 0; tick < 3; ++tick)
            master.MasterTimer->fire();
        EXPECT_EQ(master.statusText(), failure);
        EXPECT_EQ(master.SystemTray->ToolTip(), failure);
        // Failing again, it still stands; once the step works the countdown comes back.
        runDue();
        EXPECT_TRUE(master.statusText().startsWith(row.failureStart));
        row.mendStep();
        runDue();
        master.MasterTimer->fire();
        EXPECT_TRUE(master.statusText().startsWith(nextUpdate))
            << master.statusText().toStdString();
        EXPECT_EQ(master.SystemTray->ToolTip(), QStringLiteral("Ready"));
        // A command of the user's also puts it away.
        row.breakStep();
        runDue();
        EXPECT_FALSE(master.StandingFailure().isEmpty());
        master.OtherToolbar->click(QStringLiteral("ftp"));
        master.MasterTimer->fire();
        EXPECT_TRUE(master.statusText().startsWith(nextUpdate));
        EXPECT_EQ(master.SystemTray->ToolTip(), QStringLiteral("Ready"));
        row.mendStep();
        master.FTPStop();
    }
}

TEST_F(MasterTest, AnFtpServerThatStopsAnsweringLeavesTheWebcamAnsweringAndClosable) {
    // Connections are taken (the kernel's backlog) and never spoken to.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("SERVERS"), QStringLiteral(" 2"));
    writeServer(1, QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("u"),
                QStringLiteral("p"), QString());
    writeServer(2, QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("u"),
                QStringLiteral("p"), QString());
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Path"), folder_.path());
    webcam::Master &master = load();
    const QPointer<webcam::Master> window(&master);

    QProcess client;
    bool uploadPending = true;
    bool answeredDuringTheUpload = false;
    QObject::connect(&client, &QProcess::finished, [&] {
        answeredDuringTheUpload = uploadPending;
        // The user closes the window while the upload still waits.
        if (window) window->close();
    });
    QObject::connect(master.FTPEngine, &FTPTransfer::Connecting, &client, [&] {
        if (client.state() == QProcess::NotRunning && !answeredDuringTheUpload)
            client.start(
                QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("10"),
                 QStringLiteral("http://127.0.0.1:%1/zvh_execute$thumb").arg(master.www->Port())});
    });
    QElapsedTimer took;
    took.start();
    master.FTPNow();
    uploadPending = false;
    EXPECT_TRUE(answeredDuringTheUpload);
    EXPECT_EQ(decodeJpegBytes(client.readAllStandardOutput()).size(), QSize(160, 120));
    // Ended by the close, well before the session's 30-second timeout, and the second
    // server was not tried by a closing window.
    EXPECT_LT(took.elapsed(), 20000);
    EXPECT_FALSE(window && window->isVisible());
}

TEST(TovinSilentServer, ATerminationRequestEndsAnUploadThatWaitsOnASilentServer) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TovinProcess webcam;
    const quint16 port = testing_support::unusedPort();
    webcam.useItsSettings();
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
    // The schedule runs from the start and publishes two seconds later.
    writeSetting(QStringLiteral("PREF"), QStringLiteral("ARUN"), QStringLiteral(" 1"));
    writeSetting(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral(" 0"));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("1"));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("UNITI"), QStringLiteral("3"));
    writeSetting(QStringLiteral("UPDATE"), QStringLiteral("PARTI"), QStringLiteral("2"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("SERVERS"), QStringLiteral(" 1"));
    writeServer(1, QStringLiteral("127.0.0.1"), silent.serverPort(), QStringLiteral("u"),
                QStringLiteral("p"), QString());
    webcam.start();
    ASSERT_TRUE(testing_support::waitUntil([&] { return listensOn(port); }));
    // The upload has reached the server, which never says a word (a loaded machine may take
    // a few schedule turns to get there).
    ASSERT_TRUE(silent.waitForNewConnection(60000));
    const QByteArray picture = runCommand(
        QStringLiteral("curl"),
        {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-m"), QStringLiteral("5"),
         QStringLiteral("http://127.0.0.1:%1/zvh_execute$micro_thumb").arg(port)});
    EXPECT_EQ(decodeJpegBytes(picture).size(), QSize(80, 60));
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(webcam.terminate(), 0);
    // Far below the session's 30-second timeout: the request ended the wait.
    EXPECT_LT(took.elapsed(), 10000);
}

TEST_F(MasterTest, MotionSavesThePictureWithoutUploading) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    uploadTo(server);
    webcam::Master &master = load();
    // The "motion" command watches the whole frame at the fixed sensitivity.
    master.OtherToolbar->click(QStringLiteral("motion"));
    EXPECT_TRUE(master.Mira->MotionDetector());
    EXPECT_EQ(master.Mira->MotionSensivity(), 5);
    EXPECT_EQ(master.Mira->MotionArea_x2(), 100);
    EXPECT_EQ(master.statusText(), QStringLiteral("Motion Detector Enable"));
    Q_EMIT master.Mira->MotionDetected();
    EXPECT_FALSE(decodeJpeg(published()).isNull());
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("webcam.jpg"))));
    master.OtherToolbar->click(QStringLiteral("motion"));
    EXPECT_EQ(master.statusText(), QStringLiteral("Motion Detector Disable"));
}

TEST_F(MasterTest, APublicationDueWhileMotionIsSavedIsMadeOnceTheSavingEnds) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    uploadTo(server);
    const QDateTime due = clock_.addSecs(20);
    writeFixedTime(due);
    webcam::Master &master = load();
    master.OtherToolbar->click(QStringLiteral("timer"));
    master.OtherToolbar->click(QStringLiteral("motion"));
    ASSERT_TRUE(master.MasterTimer->Enabled());
    setClock(due);
    // The schedule's tick comes while the picture of a motion is being saved.
    QTimer::singleShot(0, &master, [&master] { master.MasterTimer->fire(); });
    Q_EMIT master.Mira->MotionDetected();
    const QString uploaded = server.file(QStringLiteral("webcam.jpg"));
    EXPECT_FALSE(QFile::exists(uploaded));
    // The one publication of the fixed time is still to come, and comes with the next ticks.
    EXPECT_TRUE(master.MasterTimer->Enabled());
    EXPECT_TRUE(testing_support::waitUntil([&] { return QFile::exists(uploaded); }));
    EXPECT_FALSE(decodeJpeg(uploaded).isNull());
    EXPECT_FALSE(master.MasterTimer->Enabled());
}

TEST_F(MasterTest, ANowClickWhileMotionIsSavedPublishesOnceTheSavingEnds) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    uploadTo(server);
    webcam::Master &master = load();
    master.OtherToolbar->click(QStringLiteral("motion"));
    const QString now = QStringLiteral("now");
    // The user's "Now" comes while the picture of a motion is being saved.
    QTimer::singleShot(0, &master, [&master, now] { master.OtherToolbar->click(now); });
    Q_EMIT master.Mira->MotionDetected();
    const QString uploaded = server.file(QStringLiteral("webcam.jpg"));
    EXPECT_FALSE(QFile::exists(uploaded));
    // The click is taken: "Now" stays greyed until its publication has been made.
    EXPECT_FALSE(master.OtherToolbar->button(now).Enabled());
    EXPECT_TRUE(testing_support::waitUntil([&] { return QFile::exists(uploaded); }));
    EXPECT_FALSE(decodeJpeg(uploaded).isNull());
    EXPECT_TRUE(master.OtherToolbar->button(now).Enabled());
    // The next click publishes at once again.
    ASSERT_TRUE(QFile::remove(uploaded));
    master.OtherToolbar->click(now);
    EXPECT_FALSE(decodeJpeg(uploaded).isNull());
}
