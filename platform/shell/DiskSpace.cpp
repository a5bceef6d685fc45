/*
 * Measures free space by climbing from the path to the first folder that exists and asking the
 * file system there.
 */
#include "platform/shell/DiskSpace.h"

#include "platform/shell/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <sys/statvfs.h>

namespace shell {
namespace {

QString nearestExistingFolder(const QString &path) {
    QFileInfo at(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    while (!at.exists() && !at.isRoot())
        at = QFileInfo(at.absolutePath());
    return at.exists() ? at.absoluteFilePath() : QString();
}

} // namespace

std::optional<qint64> freeBytes(const QString &path) {
    if (path.isEmpty()) return std::nullopt;
    const QString folder = nearestExistingFolder(nativePath(path));
    struct statvfs stats {};
    if (folder.isEmpty() || statvfs(QFile::encodeName(folder).constData(), &stats) != 0)
        return std::nullopt;
    // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize; both
    // are widened before multiplying.
    return static_cast<qint64>(stats.f_bavail) * static_cast<qint64>(stats.f_frsize);
}

} // namespace shell
