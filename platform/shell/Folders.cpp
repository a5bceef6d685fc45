/*
 * Maps Windows-style paths and folders to per-user Linux ones, treating an empty environment
 * variable like an unset one.
 */
#include "platform/shell/Folders.h"

#include <QDir>
#include <QRegularExpression>

namespace shell {

QString nativePath(const QString &windowsPath) {
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:[\\\\/]?"));
    QString path = windowsPath;
    // The separator after the colon is optional, so "D:\a.avi" loses three characters and
    // "D:a.avi" two, and both become "<home>/a.avi".
    const QRegularExpressionMatch drive = driveRoot.match(path);
    if (drive.hasMatch())
        path = QDir::homePath() + QLatin1Char('/') + path.mid(drive.capturedLength());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString windowsFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = base + QStringLiteral("/morvanel");
    QDir().mkpath(folder);
    return folder;
}

QString withTrailingSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString tempFolder() {
    const QString temp = qEnvironmentVariable("TMPDIR");
    return temp.isEmpty() ? QStringLiteral("/tmp") : temp;
}

} // namespace shell
