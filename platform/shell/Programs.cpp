#include "platform/shell/Programs.h"

#include "platform/settings/SettingsStore.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace shell {

bool startProgram(const QString &program, const QStringList &arguments) {
    if (program.isEmpty()) return false;
    // Found first, so a missing program is a clear false rather than a silent child failure.
    if (QStandardPaths::findExecutable(program).isEmpty() &&
        !(program.contains(QLatin1Char('/')) && QFileInfo(program).isExecutable()))
        return false;
    return QProcess::startDetached(program, arguments);
}

bool startCommand(const QString &commandLine, const QStringList &extraArguments) {
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) return false;
    const QString program = parts.takeFirst();
    return startProgram(program, parts + extraArguments);
}

bool openDocument(const QString &target) {
    if (target.isEmpty()) return false;
    const QString opener =
        settings::getSetting(QStringLiteral("MORVANEL"), QStringLiteral("Shell"),
                             QStringLiteral("Opener"), QStringLiteral("xdg-open"));
    return startCommand(opener, {target});
}

} // namespace shell
