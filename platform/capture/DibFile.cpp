#include "platform/capture/DibFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <atomic>
#include <cstdio>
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

// The file a save replaces: a name that is a link keeps its link, and the file it points to
// is the one replaced.
QString replacedFile(const QString &path) {
    const QFileInfo named(path);
    const QString pointedTo = named.isSymLink() ? named.canonicalFilePath() : QString();
    return pointedTo.isEmpty() ? path : pointedTo;
}

// Renames over the destination in one step (QFile::rename never replaces a file).
bool replaceWith(const QString &work, const QString &destination) {
    return ::rename(QFile::encodeName(work).constData(),
                    QFile::encodeName(destination).constData()) == 0;
}

// A device or a pipe keeps no picture that a failed write could spoil, and a file renamed over
// it would take the device's place: the still goes straight into it.
bool isSpecialFile(const QString &path) {
    const QFileInfo named(path);
    return named.exists() && !named.isFile() && !named.isDir();
}

// The headers and bits into the open file, which is closed; true when all of it was taken.
bool writeAndClose(QFile &file, const Frame &frame) {
    const QByteArray headers = dibHeaders(frame);
    const qint64 bits = frame.byteCount();
    const bool written =
        file.write(headers) == headers.size() &&
        file.write(reinterpret_cast<const char *>(frame.bits.get()), bits) == bits && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool saveIntoSpecialFile(const Frame &frame, const QString &path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && writeAndClose(file, frame);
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
    const QString destination = replacedFile(path);
    if (isSpecialFile(destination)) return saveIntoSpecialFile(frame, destination);
    const QFileInfo target(destination);
    const QString work = target.path() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".%1-%2.part").arg(::getpid()).arg(++worksSoFar);
    QFile file(work);
    // A new file of its own, made with the permissions any new file gets.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    if (writeAndClose(file, frame) && replaceWith(work, destination)) return true;
    QFile::remove(work);
    return false;
}

bool saveDibFile(const QImage &picture, const QString &path) {
    return saveDibFile(imageFrame(picture), path);
}

} // namespace capture
