#include "webcam/webserver/ServedFile.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

std::unique_ptr<ServedFile> ServedFile::open(const QString &fileName, const QString &realRoot) {
    if (realRoot.isEmpty()) return nullptr;
    const QByteArray encodedName = QFile::encodeName(fileName);
    // Without O_NONBLOCK a named pipe would hold the server until somebody writes into it.
    const int descriptor = ::open(encodedName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    const QString realPath = realPathOf(descriptor, encodedName);
    const QString rootPrefix = realRoot + QLatin1Char('/');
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
