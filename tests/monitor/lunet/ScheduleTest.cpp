// The upload schedule with the clock in the test's hand, and upload runs to real FTP servers:
// an unreachable first server, a folder that cannot be entered, the log of the last run, the
// tray picture's rhythm, and an exit asked for in the middle of a run.
#include "common/programsettings/ProgramSettings.h"
#include "monitor/Internet.h"
#include "monitor/MainModule.h"
#include "monitor/Master.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "tests/monitor/lunet/LunetFixture.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/support/FtpServer.h"
#include "tests/support/UnusedPort.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace lunet_tests;
using testing_support::FtpServer;

namespace {

quint16 closedPort() {
    return testing_support::unusedPort();
}

void addServer(int number, const QString &address, quint16 port, const QString &login,
               const QString &password, const QString &directory) {
    const auto key = [number](const char *name) {
        return QStringLiteral("%1%2").arg(QLatin1String(name)).arg(number, 5, 10, QLatin1Char('0'));
    };
    writeSetting(QStringLiteral("FTP"), key("ADDRESS"), address);
    writeSetting(QStringLiteral("FTP"), key("PORT"), programsettings::SignedNumberText(port));
    writeSetting(QStringLiteral("FTP"), key("LOGIN"), login);
    programsettings::WriteProtectedSetting(QStringLiteral("Nidora"), QStringLiteral("FTP"),
                                           key("PASSWORD"), password);
    writeSetting(QStringLiteral("FTP"), key("URL"), directory);
    writeSetting(QStringLiteral("FTP"), QStringLiteral("SERVERS"),
                 programsettings::SignedNumberText(number));
}

} // namespace

class LunetSchedule : public MasterTest {};

TEST_F(LunetSchedule, RunUploadsAtOnceAndTheNextComesThirtySecondsLater) {
    monitor::Master &master = load();
    const QDateTime start = clock_;
    master.OtherToolbar->click(QStringLiteral("timer"));
    EXPECT_TRUE(master.MasterTimer->Enabled());
    EXPECT_EQ(readSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload")),
              QStringLiteral("03-14-2004-18:05:09"));
    EXPECT_TRUE(QFile::exists(published()));
    EXPECT_TRUE(master.OtherToolbar->button(QStringLiteral("now")).Enabled());
    EXPECT_EQ(master.NextUpdate().Second, 39);

    // The tray picture alternates at every tick while the schedule runs.
    setClock(start.addSecs(29));
    master.MasterTimer_Timer();
    const int first = master.TrayPicture();
    master.MasterTimer_Timer();
    EXPECT_NE(master.TrayPicture(), first);
    EXPECT_EQ(readSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload")),
              QStringLiteral("03-14-2004-18:05:09"));
    EXPECT_TRUE(
        master.statusText().startsWith(QStringLiteral(" Next Update: 03-14-2004 at 18:05:39")));

    setClock(start.addSecs(30));
    master.MasterTimer_Timer();
    EXPECT_EQ(readSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload")),
              QStringLiteral("03-14-2004-18:05:39"));
    EXPECT_TRUE(master.MasterTimer->Enabled());
    EXPECT_EQ(master.NextUpdate().Minute, 6);
    EXPECT_EQ(master.NextUpdate().Second, 9);

    master.OtherToolbar->click(QStringLiteral("timer"));
    EXPECT_FALSE(master.MasterTimer->Enabled());
    EXPECT_EQ(master.statusText(), QStringLiteral("End Transfering"));
    EXPECT_EQ(master.TrayPicture(), 1);
}

TEST_F(LunetSchedule, ATimeMissedDuringALongUploadFiresAtTheNextTick) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    addServer(1, server.host(), server.port(), server.user(), server.password(), QString());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    monitor::Master &master = load();
    const QDateTime start = clock_;
    master.OtherToolbar->click(QStringLiteral("timer"));
    ASSERT_EQ(master.NextUpdate().Second, 39);

    // An immediate run that lasts past the scheduled time: ticks inside it start nothing.
    setClock(start.addSecs(20));
    bool tickedInside = false;
    monitor::Internet &client = master.FtpClient();
    client.PendingEvents = [&] {
        if (!tickedInside) {
            tickedInside = true;
            setClock(start.addSecs(40));
            master.MasterTimer_Timer();
        }
        QCoreApplication::processEvents();
    };
    master.OtherToolbar->click(QStringLiteral("now"));
    EXPECT_TRUE(tickedInside);
    EXPECT_EQ(readSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload")),
              QStringLiteral("03-14-2004-18:05:29"));

    setClock(start.addSecs(75));
    master.MasterTimer_Timer();
    EXPECT_EQ(readSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload")),
              QStringLiteral("03-14-2004-18:06:24"));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("webcam.jpg"))));
    client.PendingEvents = [] { QCoreApplication::processEvents(); };
}

TEST_F(LunetSchedule, EveryReachableServerGetsTheSamePicture) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    server.makeFolder(QStringLiteral("pics"));
    addServer(1, QStringLiteral("127.0.0.1"), closedPort(), QStringLiteral("a"),
              QStringLiteral("b"), QString());
    addServer(2, server.host(), server.port(), server.user(), QStringLiteral("wrong"), QString());
    addServer(3, server.host(), server.port(), server.user(), server.password(),
              QStringLiteral("missing"));
    addServer(4, server.host(), server.port(), server.user(), server.password(),
              QStringLiteral("pics"));
    addServer(5, server.host(), server.port(), server.user(), server.password(), QString());
    // A password sealed for someone else is never sent as an empty one.
    server.makeFolder(QStringLiteral("locked"));
    addServer(6, server.host(), server.port(), server.user(), server.password(),
              QStringLiteral("locked"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("PASSWORD00006"),
                 QStringLiteral("c2VzYW1l"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    monitor::Master &master = load();
    master.OtherToolbar->click(QStringLiteral("now"));
    const QByteArray picture = testing_support::readFile(published());
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(testing_support::readFile(server.file(QStringLiteral("pics/webcam.jpg"))), picture);
    EXPECT_EQ(testing_support::readFile(server.file(QStringLiteral("webcam.jpg"))), picture);
    // The folder that could not be entered got nothing in its place.
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("missing"))));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("locked/webcam.jpg"))));
    EXPECT_TRUE(master.statusText().startsWith(QStringLiteral("Server 6 skipped")));
}

// The status line is one line as wide as the panel: what the user is told to do about a
// skipped server can be longer than that, and is then there whole in the line's tool tip.
TEST_F(LunetSchedule, AStatusLongerThanTheLineShowsWholeInItsToolTip) {
    addServer(1, QStringLiteral("127.0.0.1"), closedPort(), QStringLiteral("a"),
              QStringLiteral("b"), QString());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("PASSWORD00001"),
                 QStringLiteral("c2VzYW1l"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    monitor::Master &master = load();
    master.show();
    const QSize defaultSize = master.size();
    master.OtherToolbar->click(QStringLiteral("now"));
    const QString told = master.statusText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Server 1 skipped")));
    EXPECT_TRUE(told.endsWith(QStringLiteral("enter it again")));
    const ui::Label &line = *master.MasterStatus;
    for (const QSize size : {defaultSize, QSize(900, 480), defaultSize}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        master.resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(line.text(), told);
        const bool fits = line.fontMetrics().horizontalAdvance(told) <= line.contentsRect().width();
        EXPECT_EQ(line.toolTip(), fits ? QString() : told);
    }
    // A short text that follows takes the long one's tool tip away.
    master.OtherToolbar->click(QStringLiteral("motion"));
    master.OtherToolbar->click(QStringLiteral("motion"));
    EXPECT_EQ(master.statusText(), QStringLiteral("Motion Detector Disable"));
    EXPECT_EQ(line.toolTip(), QString());
}

TEST_F(LunetSchedule, UploadingOffTakesTheSnapshotAndLogsTheRunOnly) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    addServer(1, server.host(), server.port(), server.user(), server.password(), QString());
    monitor::Master &master = load();
    master.OtherToolbar->click(QStringLiteral("ftp"));
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")), QStringLiteral("1"));
    master.OtherToolbar->click(QStringLiteral("ftp"));
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")), QStringLiteral("0"));
    master.OtherToolbar->click(QStringLiteral("now"));
    EXPECT_TRUE(QFile::exists(published()));
    EXPECT_EQ(readSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload")),
              QStringLiteral("03-14-2004-18:05:09"));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("webcam.jpg"))));
}

TEST_F(LunetSchedule, AnExitInsideARunWaitsForItToUnwind) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    addServer(1, server.host(), server.port(), server.user(), server.password(), QString());
    addServer(2, server.host(), server.port(), server.user(), server.password(), QString());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    monitor::Master &master = load();
    bool exitAsked = false;
    bool stillLoaded = false;
    master.FtpClient().PendingEvents = [&] {
        if (!exitAsked) {
            exitAsked = true;
            monitor::UnloadAllForms();
            stillLoaded = monitor::Master::loaded();
        }
        QCoreApplication::processEvents();
    };
    master.OtherToolbar->click(QStringLiteral("now"));
    EXPECT_TRUE(exitAsked);
    EXPECT_TRUE(stillLoaded);
    EXPECT_TRUE(testing_support::waitUntil([] { return !monitor::Master::loaded(); }));
    EXPECT_NE(readSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH")),
              QStringLiteral("<missing>"));
}

// A server that refuses the login, goes away in the middle of the picture or has no room for
// it: what went wrong stays in the status line after the run and at the schedule's ticks, in
// place of the closing text and the next time, until a run gets the picture through.
TEST_F(LunetSchedule, AFailedUploadStaysToldUntilARunGetsThrough) {
    FtpServer::Options gone;
    gone.dropAfterBytes = 1000;
    FtpServer::Options full;
    full.fileSizeLimit = 1000;
    FtpServer server;
    FtpServer goneServer(gone);
    FtpServer fullServer(full);
    ASSERT_TRUE(server.isRunning() && goneServer.isRunning() && fullServer.isRunning());
    struct Case {
        const char *name;
        const FtpServer &server;
        QString password;
    };
    const Case cases[] = {{"login refused", server, QStringLiteral("wrong")},
                          {"server gone mid-upload", goneServer, goneServer.password()},
                          {"server's disk full", fullServer, fullServer.password()}};
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    monitor::Master &master = load();
    master.OtherToolbar->click(QStringLiteral("timer"));
    for (const Case &failing : cases) {
        SCOPED_TRACE(failing.name);
        addServer(1, failing.server.host(), failing.server.port(), failing.server.user(),
                  failing.password, QString());
        master.OtherToolbar->click(QStringLiteral("now"));
        const QString told = master.statusText();
        EXPECT_TRUE(told.startsWith(QStringLiteral("Server 1 not sent: Error:")))
            << told.toStdString();
        master.MasterTimer_Timer();
        EXPECT_EQ(master.statusText(), told);
    }
    addServer(1, server.host(), server.port(), server.user(), server.password(), QString());
    master.OtherToolbar->click(QStringLiteral("now"));
    EXPECT_EQ(master.statusText(), QStringLiteral("End Transfering"));
    EXPECT_EQ(testing_support::readFile(server.file(QStringLiteral("webcam.jpg"))),
              testing_support::readFile(published()));
    master.MasterTimer_Timer();
    EXPECT_TRUE(master.statusText().startsWith(QStringLiteral(" Next Update: ")));
}

// A snapshot of the run that cannot be written (the disk is full) leaves an older picture in
// the published file: that one is not sent as the baby's picture of now, and the run says so.
TEST_F(LunetSchedule, APictureThatCouldNotBeWrittenIsNotSentInItsPlace) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    addServer(1, server.host(), server.port(), server.user(), server.password(), QString());
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("1"));
    monitor::Master &master = load();
    master.OtherToolbar->click(QStringLiteral("now"));
    const QString sent = server.file(QStringLiteral("webcam.jpg"));
    ASSERT_TRUE(QFile::exists(sent));
    ASSERT_TRUE(QFile::remove(sent));
    const QByteArray older = testing_support::readFile(published());
    {
        // A file size limit fails the picture's write as a full disk would (permissions do not
        // stop the root user the tests may run as); the settings file stays far below it.
        const disk_limits::FileSizeLimit limit(4096);
        ui::DialogSeam::push(ui::vbOK);
        ui::DialogSeam::push(ui::vbOK);
        master.OtherToolbar->click(QStringLiteral("now"));
        ui::DialogSeam::clear();
    }
    EXPECT_EQ(testing_support::readFile(published()), older);
    EXPECT_FALSE(QFile::exists(sent));
    EXPECT_TRUE(master.statusText().startsWith(QStringLiteral("Not sent: ")));
    master.MasterTimer_Timer();
    EXPECT_TRUE(master.statusText().startsWith(QStringLiteral("Not sent: ")));
}
