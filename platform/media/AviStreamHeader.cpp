#include "platform/media/AviStreamHeader.h"

#include <QFile>
#include <cstdint>

namespace media {
namespace {

std::uint32_t littleEndian32(QByteArrayView bytes, qsizetype at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

bool blank(QByteArrayView code) {
    for (char c : code)
        if (c != '\0' && c != ' ') return false;
    return true;
}

// An uncompressed format (compression 0) is named "DIB ", as the codec descriptions list it.
QByteArray compressionCode(QByteArrayView compression) {
    if (littleEndian32(compression, 0) == 0) return QByteArrayLiteral("DIB ");
    return compression.toByteArray();
}

// Walks the chunks of one list body; in a stream list, the strh of a video stream gives its
// handler and the strf that follows gives its compression.
struct Walker {
    QByteArrayView bytes;
    bool inVideoStream = false;
    std::optional<QByteArray> found;

    void walk(qsizetype begin, qsizetype end, int depth) {
        qsizetype at = begin;
        while (!found && at + 8 <= end) {
            const QByteArrayView id = bytes.sliced(at, 4);
            const std::uint32_t size = littleEndian32(bytes, at + 4);
            const qsizetype body = at + 8;
            const qsizetype bodyEnd = std::min<qsizetype>(end, body + qsizetype{size});
            if (id == "LIST" && bodyEnd - body >= 4 && depth < 4) {
                const QByteArrayView kind = bytes.sliced(body, 4);
                if (kind == "hdrl" || kind == "strl") {
                    inVideoStream = false;
                    walk(body + 4, bodyEnd, depth + 1);
                }
            } else if (id == "strh" && bodyEnd - body >= 8) {
                inVideoStream = bytes.sliced(body, 4) == "vids";
                if (inVideoStream && !blank(bytes.sliced(body + 4, 4)))
                    found = bytes.sliced(body + 4, 4).toByteArray();
            } else if (id == "strf" && inVideoStream && bodyEnd - body >= 20) {
                found = compressionCode(bytes.sliced(body + 16, 4)); // biCompression
            }
            at = body + qsizetype{size} + (size & 1);
        }
    }
};

} // namespace

std::optional<QByteArray> videoCompressorCode(QByteArrayView fileStart) {
    if (fileStart.size() < 12 || fileStart.sliced(0, 4) != "RIFF" ||
        fileStart.sliced(8, 4) != "AVI ")
        return std::nullopt;
    Walker walker{fileStart, false, std::nullopt};
    walker.walk(12, fileStart.size(), 0);
    return walker.found;
}

std::optional<QByteArray> videoCompressorCodeOfFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return videoCompressorCode(file.read(AviHeaderBytes));
}

} // namespace media
