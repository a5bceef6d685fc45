#include "platform/capture/DibFile.h"

#include <QSaveFile>
#include <QtEndian>
#include <cstring>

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

} // namespace

QByteArray dibFileBytes(const Frame &frame) {
    if (!frame.isValid()) return {};
    const int headers = FileHeaderSize + InfoHeaderSize;
    QByteArray bytes(headers + frame.byteCount(), '\0');
    char *p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    putLe32(p + 2, static_cast<quint32>(bytes.size()));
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
    std::memcpy(p + headers, frame.bits.get(), static_cast<size_t>(frame.byteCount()));
    return bytes;
}

bool saveDibFile(const Frame &frame, const QString &path) {
    const QByteArray bytes = dibFileBytes(frame);
    if (bytes.isEmpty() || path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

} // namespace capture
