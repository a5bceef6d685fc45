#include "platform/shell/Programs.h"

#include "platform/settings/SettingsStore.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <set>

namespace shell {
namespace {

// Found first, so a missing program is a clear false rather than a silent child failure.
bool isRunnable(const QString &program) {
    if (program.isEmpty()) return false;
    return !QStandardPaths::findExecutable(program).isEmpty() ||
           (program.contains(QLatin1Char('/')) && QFileInfo(program).isExecutable());
}

// Openers not ended yet. None is ended with this process: an opener that runs the program it
// chose until that program ends (xdg-open outside a desktop session does) would take the
// program along. Reachable from here to the very end, so they count as no leak.
std::set<QProcess *> &runningOpeners() {
    static auto *running = new std::set<QProcess *>;
    return *running;
}

} // namespace

bool startProgram(const QString &program, const QStringList &arguments) {
    if (!isRunnable(program)) return false;
    return QProcess::startDetached(program, arguments);
}

bool startCommand(const QString &commandLine, const QStringList &extraArguments) {
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) return false;
    const QString program = parts.takeFirst();
    return startProgram(program, parts + extraArguments);
}

bool openDocument(const QString &target, const std::function<void()> &whenNothingOpensIt) {
    if (target.isEmpty()) return false;
    QStringList command = QProcess::splitCommand(
        settings::getSetting(QStringLiteral("MORVANEL"), QStringLiteral("Shell"),
                             QStringLiteral("Opener"), QStringLiteral("xdg-open")));
    if (command.isEmpty() || !isRunnable(command.first())) return false;
    auto *opener = new QProcess;
    opener->setProgram(command.takeFirst());
    opener->setArguments(command << target);
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, whenNothingOpensIt](int exitCode, QProcess::ExitStatus status) {
                         runningOpeners().erase(opener);
                         opener->deleteLater();
                         const bool opened = status == QProcess::NormalExit && exitCode == 0;
                         if (!opened && whenNothingOpensIt) whenNothingOpensIt();
                     });
    runningOpeners().insert(opener);
    opener->start();
    if (opener->waitForStarted()) return true;
    runningOpeners().erase(opener);
    delete opener;
    return false;
}

} // namespace shell
