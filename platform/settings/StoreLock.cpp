#include "platform/settings/StoreLock.h"

#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace settings {

StoreLock::StoreLock() {
    const QString folder = storeFolder();
    if (!QDir().mkpath(folder))
        throw basic::RuntimeError(basic::ErrPathNotFound,
                                  QStringLiteral("Cannot create ") + folder);
    // A file of its own, never removed: a lock file that goes away can be locked twice.
    const QString path = QDir(folder).filePath(QStringLiteral(".morvanel-store.lock"));
    descriptor_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int locked = -1;
    while (descriptor_ >= 0 && (locked = ::flock(descriptor_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    if (descriptor_ >= 0) ::close(descriptor_);
    throw basic::RuntimeError(basic::ErrPermissionDenied, QStringLiteral("Cannot lock ") + path +
                                                              QStringLiteral(": ") + reason);
}

StoreLock::~StoreLock() {
    ::close(descriptor_); // closing the only descriptor of the file lets the lock go
}

} // namespace settings
