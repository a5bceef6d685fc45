/*
 * Runs the baby monitor for tests in two ways: as a window inside the test process, and as a
 * separate program that is started, watched and ended from outside. Both are prepared through the
 * same settings helpers, which act on whatever store this process currently points at, so the
 * store has to be chosen before anything is written. The environment variables and the current
 * folder set here belong to the whole test process. The in-process window is a single instance
 * that must be gone before the next test begins.
 */
#include "tests/monitor/lunet/LunetFixture.h"

#include "common/programsettings/ProgramSettings.h"
#include "monitor/MainModule.h"
#include "monitor/MonitorSettings.h"
#include "monitor/remote/Remote.h"
#include "platform/ui/DialogSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <csignal>

namespace lunet_tests {

void writeSetting(const QString &section, const QString &key, const QString &value) {
    programsettings::WriteSetting(monitor::MonitorApplication, section, key, value);
}

// The default makes an absent key distinguishable from one stored empty.
QString readSetting(const QString &section, const QString &key) {
    return programsettings::ReadSetting(monitor::MonitorApplication, section, key,
                                        QStringLiteral("<missing>"));
}

void MasterTest::SetUp() {
    testing_support::isolateSettings();
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    monitor::ConfigureSharedWindows();
    // The old folder is remembered because the temporary one is removed along with the fixture,
    // and the process must not be left standing in it.
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(folder_.path());
    writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("NO"));
    // The machine's own dial-up links are none of a test's business.
    writeSetting(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral("0"));
    clock_ = QDateTime(QDate(2004, 3, 14), QTime(18, 5, 9));
}

// The window goes first, while its folder and the clock it reads still exist; closing it also
// writes settings.
void MasterTest::TearDown() {
    unload();
    ui::DialogSeam::clear();
    QDir::setCurrent(previousFolder_);
}

monitor::Master &MasterTest::load() {
    monitor::Master &master = monitor::Master::instance();
    // The window asks the fixture for the time on each call, so a later setClock() takes effect
    // without loading again.
    master.setClock([this] { return clock_; });
    master.Beep = [] {};
    return master;
}

void MasterTest::unload() {
    monitor::UnloadAllForms();
    // An unload asked for during an upload run only completes once that run has unwound, hence the
    // wait.
    testing_support::waitUntil([] { return !monitor::Master::loaded(); }, 20000);
    monitor::Master::unload();
    monitor::Remote::unload();
    // Objects marked for later deletion are normally freed by the event loop; this frees them now,
    // so none reaches the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MasterTest::setClock(const QDateTime &moment) {
    clock_ = moment;
}

LunetProcess::LunetProcess()
    : config_(folder_.file(QStringLiteral("config"))) {
    QDir(folder_.path()).mkpath(QStringLiteral("config"));
    // Must come before the write below, which would otherwise land in another store. This process
    // stays pointed there afterwards.
    useItsSettings();
    writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("NO"));
    process_.setWorkingDirectory(folder_.path());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Sharing with itself leaves the folder as it is and just builds the program's environment.
    shareSettingsWith(*this);
}

LunetProcess::~LunetProcess() {
    kill();
}

void LunetProcess::useItsSettings() const {
    qputenv("MORVANEL_CONFIG_HOME", config_.toUtf8());
}

// Only the path is taken over, so the other object must outlive this one's use of its folder. Call
// it before start(): a running program keeps the environment it was given.
void LunetProcess::shareSettingsWith(const LunetProcess &other) {
    config_ = other.config_;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), config_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MORVANEL_CAPTURE_DRIVERS"), QStringLiteral("testcard"));
    process_.setProcessEnvironment(environment);
}

void LunetProcess::start(const QStringList &arguments) {
    process_.start(testing_support::programPath(QStringLiteral("lunet")), arguments);
    process_.waitForStarted(10000);
}

bool LunetProcess::running() {
    // The lock, naming this process, is taken once the program listens for a request to end
    // and before its window; a program that ends at once never takes it.
    const QString lock = config_ + QStringLiteral("/lunet.lock");
    const QByteArray pid = QByteArray::number(process_.processId());
    testing_support::waitUntil([&] {
        // A program that has already ended stops the wait early instead of using up its whole
        // time.
        return process_.state() == QProcess::NotRunning ||
               testing_support::readFile(lock).split('\n').value(0) == pid;
    });
    return process_.state() == QProcess::Running;
}

// Returns -1 when the time runs out and leaves the program running.
int LunetProcess::waitForEnd(int timeoutMs) {
    if (!process_.waitForFinished(timeoutMs)) return -1;
    return process_.exitCode();
}

int LunetProcess::terminate() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    const int code = waitForEnd();
    // A program that died of the signal did not end as asked.
    return process_.exitStatus() == QProcess::NormalExit ? code : -1;
}

// Ends the program at once, with no chance to clean up, then waits so that it is gone before its
// folder is removed.
void LunetProcess::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

} // namespace lunet_tests
