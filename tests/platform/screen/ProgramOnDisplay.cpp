/*
 * Runs a program as a child process on a given X display and finds its windows by asking xdotool
 * for those of its process id. The constructor only prepares the folder and environment; start
 * must come before any search or signal, since both use the process id. The waiting methods repeat
 * the search through one polling loop and work with whatever the last search gave.
 */
#include "tests/platform/screen/ProgramOnDisplay.h"

#include "tests/platform/screen/XdoTool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <functional>

namespace {

constexpr int WaitMs = 15000;

// The condition is tested before the deadline, so it runs at least once. The deadline is looked at
// only between tests, so a slow condition can stretch the wait beyond WaitMs.
bool waitFor(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(WaitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

} // namespace

ProgramOnDisplay::ProgramOnDisplay(const QString &programPath, const QString &display)
    : programPath_(programPath)
    , display_(display) {
    QDir(folder()).mkpath(QStringLiteral("config"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), configFolder());
    environment.insert(QStringLiteral("MORVANEL_CAPTURE_DRIVERS"), QStringLiteral("testcard"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(folder());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// The process is ended here, before the members go, so the temporary folder is not removed while
// the program still runs in it.
ProgramOnDisplay::~ProgramOnDisplay() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

void ProgramOnDisplay::start() {
    process_.start(programPath_, {});
    process_.waitForStarted(10000);
}

QStringList ProgramOnDisplay::windows() const {
    const auto found =
        xdo::run(display_, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"), QString::number(process_.processId())});
    if (!found) return {};
    QStringList shown = QString::fromLatin1(*found).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Ids are compared as numbers, since as text 10000000 would come before 9999999. Their order
    // is what the callers take as age, the last being the newest.
    std::sort(shown.begin(), shown.end(),
              [](const QString &a, const QString &b) { return a.toULongLong() < b.toULongLong(); });
    return shown;
}

QString ProgramOnDisplay::waitForWindows(int count) const {
    QStringList shown;
    waitFor([&] { return (shown = windows()).size() >= count; });
    return shown.size() >= count ? shown.back() : QString();
}

QString ProgramOnDisplay::waitForAnotherWindow(const QStringList &before) const {
    // value(0) gives an empty string when the list is empty, where at(0) would not be allowed.
    return waitForOtherWindows(before, 1).value(0);
}

QStringList ProgramOnDisplay::waitForOtherWindows(const QStringList &before, int count) const {
    QStringList others;
    waitFor([&] {
        // Each poll starts afresh, so a window seen twice is not counted twice and one that has
        // closed drops out.
        others.clear();
        for (const QString &window : windows())
            if (!before.contains(window)) others << window;
        return others.size() >= count;
    });
    return others;
}

// Call it only while the process runs, as the id is 0 otherwise and kill would signal the caller's
// own process group. A program that the signal itself kills counts as a crash and gives -1; an
// exit code comes back only if it handles the signal and exits.
int ProgramOnDisplay::endBy(int signal) {
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(WaitMs) || process_.exitStatus() != QProcess::NormalExit)
        return -1;
    return process_.exitCode();
}
