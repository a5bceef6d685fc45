/*
 * Helpers the tests share: paths, whole files, random bytes, waiting, settings, a loopback
 * listener and races between processes. Several report trouble as test failures and not to the
 * caller, so they belong inside a running test. Settings must be isolated before the code under
 * test looks for them, and waitUntil needs the application object to exist for events to be
 * handled.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

namespace testing_support {

TempFolder::TempFolder() {
    EXPECT_TRUE(dir_.isValid());
}

QString buildDir() {
    return QStringLiteral(MORVANEL_BUILD_DIR);
}
QString sourceDir() {
    return QStringLiteral(MORVANEL_SOURCE_DIR);
}
QString programPath(const QString &program) {
    return buildDir() + QStringLiteral("/bin/") + program;
}

// A file that cannot be opened reads as empty, just like one without content.
QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    auto *generator = QRandomGenerator::global();
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Events are handled in short slices so that done is asked between them. It runs many times
    // and must bear being repeated.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, since the last slice may have fulfilled it just as time ran out.
    return done();
}

void isolateSettings() {
    // Static, so the folder lasts until the program ends; a plain local would be deleted on
    // return.
    static QTemporaryDir folder;
    qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8());
}

LoopbackListener listenOnLoopback(int backlog) {
    LoopbackListener listener;
    listener.descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port left at zero makes the kernel choose a free one, which getsockname reads back
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener.descriptor, reinterpret_cast<sockaddr *>(&address), length), 0);
    EXPECT_EQ(::listen(listener.descriptor, backlog), 0);
    ::getsockname(listener.descriptor, reinterpret_cast<sockaddr *>(&address), &length);
    listener.port = ntohs(address.sin_port);
    return listener;
}

std::vector<RaceOutcome> raceTogether(const QString &program,
                                      const std::vector<QStringList> &argumentLists) {
    std::vector<std::unique_ptr<QProcess>> racers;
    for (const QStringList &arguments : argumentLists) {
        racers.push_back(std::make_unique<QProcess>());
        racers.back()->start(program, arguments);
    }
    // Waits for all of them before releasing one; otherwise the first could finish its step while
    // the last was still loading.
    for (auto &racer : racers)
        racer->waitForStarted(30000);
    // The end of input is the starting signal that runRacingStep waits for.
    for (auto &racer : racers)
        racer->closeWriteChannel();
    std::vector<RaceOutcome> outcomes;
    for (auto &racer : racers) {
        RaceOutcome outcome;
        // A racer that crashes or takes over a minute keeps the outcome's initial exit code.
        // Outcomes follow the order of argumentLists, not of finishing.
        if (racer->waitForFinished(60000) && racer->exitStatus() == QProcess::NormalExit)
            outcome.exitCode = racer->exitCode();
        outcome.errorOutput = racer->readAllStandardError();
        outcomes.push_back(outcome);
    }
    return outcomes;
}

} // namespace testing_support
