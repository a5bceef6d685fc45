// Two baby monitors over the simulated modem pair. Monitor A is this process, driving its main
// window and link window and answering its dialogs through the seam; monitor B is the real
// program, offscreen, on the test card, with a settings store, a folder and a port of its own.
// A calls B, B answers on its set ring, and A lists, snaps and fetches byte for byte.
#include "common/programsettings/ProgramSettings.h"
#include "monitor/MainModule.h"
#include "monitor/Master.h"
#include "monitor/MonitorHosts.h"
#include "monitor/MonitorSettings.h"
#include "monitor/remote/Remote.h"
#include "platform/ui/DialogSeam.h"
#include "tests/support/ModemPairProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

using testing_support::readFile;
using testing_support::waitUntil;
using testing_support::writeFile;

// Monitor B: the program with its own store, folder (its archive) and port COM2.
class AnsweringMonitor {
public:
    explicit AnsweringMonitor(const QString &port) {
        QDir(folder.path()).mkpath(QStringLiteral("config"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), config());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("MORVANEL_CAPTURE_DRIVERS"), QStringLiteral("testcard"));
        environment.insert(QStringLiteral("MORVANEL_SERIAL_COM2"), port);
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(archive());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~AnsweringMonitor() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString config() const { return folder.file(QStringLiteral("config")); }
    QString archive() const { return folder.path(); }

    // Writes into B's store; this process's own store is put back afterwards.
    void set(const std::map<std::pair<QString, QString>, QString> &values) const {
        const QByteArray own = qgetenv("MORVANEL_CONFIG_HOME");
        qputenv("MORVANEL_CONFIG_HOME", config().toUtf8());
        for (const auto &[key, value] : values)
            programsettings::WriteSetting(monitor::MonitorApplication, key.first, key.second,
                                          value);
        qputenv("MORVANEL_CONFIG_HOME", own);
    }

    // True once the program holds its instance lock, so its link window is up.
    bool start() {
        process_.start(testing_support::programPath(QStringLiteral("lunet")), {});
        process_.waitForStarted(10000);
        const QString lock = config() + QStringLiteral("/lunet.lock");
        const QByteArray pid = QByteArray::number(process_.processId());
        waitUntil([&] {
            return process_.state() == QProcess::NotRunning ||
                   readFile(lock).split('\n').value(0) == pid;
        });
        return process_.state() == QProcess::Running;
    }
    bool running() const { return process_.state() == QProcess::Running; }
    QString ending() const {
        return running()
                   ? QStringLiteral("still running")
                   : QStringLiteral("ended with %1 (%2)")
                         .arg(process_.exitCode())
                         .arg(process_.exitStatus() == QProcess::CrashExit ? "crash" : "exit");
    }
    // True once the program holds its port: its link window loads after the lock is taken.
    bool holdsPort(const QString &port) const {
        // The port is opened, closed and opened again as the window loads: once seen is enough.
        bool seen = false;
        waitUntil([&] {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(process_.processId()));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System))
                seen = seen || fd.symLinkTarget() == port;
            return seen;
        });
        return seen;
    }

    testing_support::TempFolder folder;

private:
    QProcess process_;
};

class LinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::isolateSettings();
        qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
        qputenv("MORVANEL_SERIAL_COM1", modems.path(0).toUtf8());
        ui::DialogSeam::clear();
        monitor::ConfigureSharedWindows();
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(aFolder_.path());
        setA(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("NO"));
        setA(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral("0"));
        setA(QStringLiteral("MODEM"), QStringLiteral("COM"), QStringLiteral("0"));
        b.set({{{"FT", "FIRSTTIME"}, "NO"},
               {{"MODEM", "COM"}, "1"},
               {{"MODEM", "AUTOANSWER"}, " 1"},
               {{"MODEM", "RINGS"}, " 2"},
               {{"IMAGE", "SAVEACOPY"}, "1"}});
    }
    void TearDown() override {
        monitor::UnloadAllForms();
        waitUntil([] { return !monitor::Master::loaded(); }, 20000);
        monitor::Master::unload();
        monitor::Remote::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::DialogSeam::clear();
        QDir::setCurrent(previousFolder_);
        qunsetenv("MORVANEL_SERIAL_COM1");
    }
    static void setA(const QString &section, const QString &key, const QString &value) {
        programsettings::WriteSetting(monitor::MonitorApplication, section, key, value);
    }

    // A as it starts: the main window, then the link window hidden.
    monitor::Master &loadA() {
        monitor::Master &master = monitor::Master::instance();
        master.Beep = [] {};
        monitor::Remote::instance();
        return master;
    }
    static monitor::Remote &remote() { return monitor::Remote::instance(); }
    static QStringList listed() {
        QStringList names;
        for (int i = 0; i < remote().ImageIndex->ListCount(); ++i)
            names << remote().ImageIndex->List(i);
        return names;
    }
    static void choose(const QString &name) {
        const int index = listed().indexOf(name);
        ASSERT_GE(index, 0) << name.toStdString();
        remote().ImageIndex->setListIndex(index);
    }
    QByteArray received() const { return readFile(aFolder_.file(QStringLiteral("temp.jpg"))); }

    testing_support::ModemPairProcess modems{
        QStringList{QStringLiteral("--ring-interval-ms"), QStringLiteral("150")}};
    AnsweringMonitor b{modems.path(1)};
    testing_support::TempFolder aFolder_;
    QString previousFolder_;
};

TEST_F(LinkEndToEnd, ACallListsSnapsFetchesByteForByteAndHangsUpBothSides) {
    std::map<QString, QByteArray> files;
    for (const qsizetype size : {1, 1023, 1024, 1025, 3000, 200000}) {
        const QString name = QStringLiteral("f%1.jpg").arg(size, 6, 10, QLatin1Char('0'));
        files[name] = testing_support::awkwardLinkBytes(size);
        writeFile(b.folder.file(name), files[name]);
    }
    ASSERT_TRUE(b.start());
    monitor::Master &master = loadA();
    EXPECT_FALSE(remote().isVisible()) << "the link window waits hidden for a call";

    ASSERT_TRUE(b.holdsPort(modems.path(1))) << b.ending().toStdString();
    // One dial is enough: B's port closing and opening again as its link window loads leaves
    // a ringing line ringing.
    ui::DialogSeam::push(QStringLiteral("555-0102"));
    master.MasterToolbar->click(QStringLiteral("call"));
    ASSERT_TRUE(remote().callInProgress()) << remote().ModemStatus->Caption().toStdString();
    EXPECT_EQ(monitor::ReadMonitorSetting(QStringLiteral("MODEM"), QStringLiteral("NUMBER"), {}),
              QStringLiteral("555-0102"));
    const QStringList first = listed();
    for (const auto &[name, bytes] : files)
        EXPECT_TRUE(first.contains(name)) << name.toStdString();

    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        choose(name);
        EXPECT_EQ(received(), bytes);
    }

    // B keeps a copy of every snapshot in the folder it serves: GETLIVE adds an entry.
    choose(QStringLiteral("Take a Instant SnapShot"));
    EXPECT_EQ(listed().size(), first.size() + 1);

    // The settings dialog's OK applies the port settings: the call stays up and the line works.
    monitor::Hosts().InitializeComm();
    EXPECT_TRUE(remote().callInProgress());
    QFile::remove(aFolder_.file(QStringLiteral("temp.jpg")));
    choose(QStringLiteral("f003000.jpg"));
    EXPECT_EQ(received(), files[QStringLiteral("f003000.jpg")]);

    // A second "call" while the call is up shows the window and asks for nothing.
    const std::size_t dialogs = ui::DialogSeam::shown().size();
    master.MasterToolbar->click(QStringLiteral("call"));
    EXPECT_EQ(ui::DialogSeam::shown().size(), dialogs);
    EXPECT_TRUE(remote().callInProgress());
    EXPECT_TRUE(remote().isVisible());

    remote().CaptionToolbar->click(QStringLiteral("close"));
    EXPECT_FALSE(remote().callInProgress());
    EXPECT_FALSE(remote().isVisible());
    EXPECT_TRUE(b.running());
}

TEST_F(LinkEndToEnd, ExitDuringTheCallHangsUpAndEveryWindowGoes) {
    ASSERT_TRUE(b.start());
    monitor::Master &master = loadA();
    ASSERT_TRUE(b.holdsPort(modems.path(1)));
    // The tray's "Exit" comes while the call command is still placing the call.
    QTimer exit;
    exit.setInterval(5);
    QObject::connect(&exit, &QTimer::timeout, [&exit] {
        if (!monitor::Remote::loaded() || !remote().callInProgress()) return;
        exit.stop();
        monitor::UnloadAllForms();
    });
    exit.start();
    ui::DialogSeam::push(QStringLiteral("555-0102"));
    master.MasterToolbar->click(QStringLiteral("call"));
    ASSERT_FALSE(exit.isActive()) << "the call never came up";
    EXPECT_TRUE(waitUntil([] { return !monitor::Master::loaded() && !monitor::Remote::loaded(); }));
    EXPECT_TRUE(b.running());
}

TEST_F(LinkEndToEnd, TheTestNumberDialsNothingAndOffersBothEndsByHand) {
    monitor::Master &master = loadA();
    ui::DialogSeam::push(monitor::Master::TestNumber);
    master.MasterToolbar->click(QStringLiteral("call"));
    EXPECT_FALSE(remote().callInProgress());
    EXPECT_TRUE(remote().isVisible());
    ui::ToolbarButton &close = remote().CaptionToolbar->button(QStringLiteral("close"));
    ASSERT_GE(close.menuCount(), 2);
    EXPECT_TRUE(close.ButtonMenus(1).Visible());

    // Cancelling the prompt hides the window again.
    ui::DialogSeam::pushCancel();
    master.MasterToolbar->click(QStringLiteral("call"));
    EXPECT_FALSE(remote().isVisible());
}

} // namespace
