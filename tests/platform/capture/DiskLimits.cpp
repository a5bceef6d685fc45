/*
 * Creates the two shortages, a full disk and a file size limit, and undoes each in its destructor.
 */
#include "DiskLimits.h"

#include <QFile>
#include <csignal>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace disk_limits {

SmallDisk::SmallDisk(qint64 bytes) {
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = folder_.isValid() && ::mount("tmpfs", QFile::encodeName(folder_.path()).constData(),
                                            "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // Detaching works even while a file on the disk is still open. It runs before folder_ is
    // destroyed, which then removes the bare folder.
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs status {};
    if (statvfs(QFile::encodeName(folder_.path()).constData(), &status) != 0) return 0;
    return static_cast<qint64>(status.f_bavail) * static_cast<qint64>(status.f_frsize);
}

void SmallDisk::fillUpTo(qint64 left) const {
    QFile filler(file("filler"));
    if (!filler.open(QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    // Stops within one block of the goal: for left = 10000, writing goes on while more than 14096
    // bytes are free.
    while (freeBytes() > left + block.size())
        if (filler.write(block) != block.size()) break;
}

void SmallDisk::fillAll() const {
    fillUpTo(0);
    QFile filler(file("filler"));
    if (!filler.open(QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(256, 'f');
    while (filler.write(block) == block.size()) {
    }
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    // Only the soft limit is lowered, so the destructor can raise it again without privileges.
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    // The limit goes first: a write refused after the old signal handling returned could end the
    // process.
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signalBefore_);
}

} // namespace disk_limits
