#include "platform/capture/DibFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace capture {
namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int PixelsPerMetre = 2835; // 72 dots per inch

void putLe16(char *at, quint16 value) {
    qToLittleEndian(value, at);
}
void putLe32(char *at, quint32 value) {
    qToLittleEndian(value, at);
}

// The file header and the bitmap information header of a frame's BMP file.
QByteArray dibHeaders(const Frame &frame) {
    const int headers = FileHeaderSize + InfoHeaderSize;
    QByteArray bytes(headers, '\0');
    char *p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    putLe32(p + 2, static_cast<quint32>(headers + frame.byteCount()));
    putLe32(p + 10, headers);
    char *info = p + FileHeaderSize;
    putLe32(info, InfoHeaderSize);
    putLe32(info + 4, static_cast<quint32>(frame.width));
    putLe32(info + 8, static_cast<quint32>(frame.height)); // positive: rows bottom-up
    putLe16(info + 12, 1);
    putLe16(info + 14, 24);
    putLe32(info + 20, static_cast<quint32>(frame.byteCount()));
    putLe32(info + 24, PixelsPerMetre);
    putLe32(info + 28, PixelsPerMetre);
    return bytes;
}

// Puts the finished work file in place in one step. Exchanging the names and dropping the old
// file after spares the file system the flush to disk that replacing a file by rename costs.
bool putInPlace(const QString &work, const QString &path) {
    const QByteArray workName = QFile::encodeName(work);
    const QByteArray target = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, workName.constData(), AT_FDCWD, target.constData(),
                    RENAME_EXCHANGE) == 0) {
        ::unlink(workName.constData());
        return true;
    }
    // No file there yet, or a file system that cannot exchange names.
    return ::rename(workName.constData(), target.constData()) == 0;
}

} // namespace

QByteArray dibFileBytes(const Frame &frame) {
    if (!frame.isValid()) return {};
    QByteArray bytes = dibHeaders(frame);
    bytes.append(reinterpret_cast<const char *>(frame.bits.get()), frame.byteCount());
    return bytes;
}

bool saveDibFile(const Frame &frame, const QString &path) {
    if (!frame.isValid() || path.isEmpty()) return false;
    // Written beside the file and put in place when whole, without forcing it to the disk:
    // a still is often read back at once and removed (the live image), and a flush for every
    // one would hold the caller for as long as the disk takes.
    static std::atomic<unsigned> worksSoFar{0};
    const QFileInfo target(path);
    const QString work = target.path() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".%1-%2.part").arg(::getpid()).arg(++worksSoFar);
    QFile file(work);
    // A new file of its own, made with the permissions any new file gets.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const QByteArray headers = dibHeaders(frame);
    const qint64 bits = frame.byteCount();
    const bool written =
        file.write(headers) == headers.size() &&
        file.write(reinterpret_cast<const char *>(frame.bits.get()), bits) == bits && file.flush();
    file.close();
    if (written && file.error() == QFileDevice::NoError && putInPlace(work, path)) return true;
    QFile::remove(work);
    return false;
}

} // namespace capture
