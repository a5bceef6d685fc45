/*
 * Frames and converts line texts and counts a file's blocks, keeping no state between calls.
 */
#include "monitor/link/RemoteLinkProtocol.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace remotelink {

QByteArray serverLine(const QByteArray &text) {
    return QByteArrayLiteral("\r\n") + text;
}

QByteArray clientLine(const QByteArray &text) {
    return text + '\r';
}

QString fromLineText(const QByteArray &bytes) {
    QStringDecoder decoder("windows-1252");
    return decoder(bytes);
}

std::optional<QByteArray> toLineText(const QString &text) {
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder(text);
    // The encoder runs only when its result becomes a QByteArray, so the error flag counts only
    // from here on.
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}

qint64 blockCount(qint64 size) {
    // 1024 bytes give 2047 / 1024 = 1 block, 1025 give 2048 / 1024 = 2.
    return size <= 0 ? 0 : (size + BlockSize - 1) / BlockSize;
}

} // namespace remotelink
