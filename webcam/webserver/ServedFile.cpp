#include "webcam/webserver/ServedFile.h"

#include "webcam/webserver/CanonicalPath.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace webserver {

namespace {

// The real path of an open descriptor; without /proc, the real path of its name.
QString realPathOf(int descriptor, const QByteArray &encodedName) {
    char resolved[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    const ssize_t length = ::readlink(link.constData(), resolved, sizeof(resolved) - 1);
    if (length > 0 && resolved[0] == '/')
        return QFile::decodeName(QByteArray(resolved, static_cast<qsizetype>(length)));
    return ::realpath(encodedName.constData(), resolved) ? QFile::decodeName(resolved) : QString();
}

// Without O_NONBLOCK a named pipe would hold the server until somebody writes into it.
constexpr int OpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// Opens the name when no link stands anywhere in it: then its real path is its own spelling,
// and no look at the opened descriptor is needed. -1 with errno ELOOP when a link stands in it,
// or ENOSYS where the system cannot tell.
int openWithoutLinks(const QByteArray &encodedName) {
    open_how how{};
    how.flags = OpenFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(
        ::syscall(SYS_openat2, AT_FDCWD, encodedName.constData(), &how, sizeof(how)));
}

} // namespace

std::unique_ptr<ServedFile> ServedFile::open(const QString &realRoot, const QString &relativeName) {
    if (realRoot.isEmpty()) return nullptr;
    const QString rootPrefix = realRoot + QLatin1Char('/');
    const QByteArray encodedName = QFile::encodeName(rootPrefix + relativeName);
    QString realPath;
    int descriptor = openWithoutLinks(encodedName);
    if (descriptor >= 0) {
        realPath = rootPrefix + canonicalRequestPath(relativeName);
    } else if (errno == ELOOP || errno == ENOSYS || errno == EPERM) {
        descriptor = ::open(encodedName.constData(), OpenFlags);
        if (descriptor >= 0) realPath = realPathOf(descriptor, encodedName);
    }
    if (descriptor < 0) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !realPath.startsWith(rootPrefix)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<ServedFile>(
        new ServedFile(descriptor, status.st_size, realPath.mid(rootPrefix.size())));
}

ServedFile::ServedFile(int descriptor, qint64 size, QString pathBelowRoot)
    : descriptor_(descriptor)
    , size_(size)
    , pathBelowRoot_(std::move(pathBelowRoot)) {}

ServedFile::~ServedFile() {
    ::close(descriptor_);
}

bool ServedFile::readInto(QByteArray &piece, qsizetype maxBytes) {
    const qsizetype start = piece.size();
    piece.resize(start + maxBytes);
    qsizetype filled = 0;
    while (filled < maxBytes) {
        const ssize_t count = ::read(descriptor_, piece.data() + start + filled,
                                     static_cast<size_t>(maxBytes - filled));
        if (count > 0) {
            filled += count;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) failure_ = QString::fromLocal8Bit(std::strerror(errno));
        break;
    }
    piece.truncate(start + filled);
    return failure_.isEmpty();
}

} // namespace webserver
