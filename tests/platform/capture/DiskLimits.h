// Disks and files that run out of room, for the tests of what a recording keeps: a small
// tmpfs of its own (mounting needs root; the tests that want one skip without it) and a file
// size limit on this process (RLIMIT_FSIZE, with SIGXFSZ ignored so a refused write fails
// with EFBIG instead of ending the process).
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace disk_limits {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString file(const QString &name) const { return folder_.filePath(name); }
    // Fills the disk with a file of its own until only about `left` bytes are free.
    void fillUpTo(qint64 left) const;
    // Fills the disk until not one more byte fits.
    void fillAll() const;
    qint64 freeBytes() const;

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit before_{};
    void (*signalBefore_)(int) = nullptr;
};

} // namespace disk_limits
