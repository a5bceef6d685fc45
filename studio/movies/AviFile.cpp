#include "studio/movies/AviFile.h"

#include "common/windowsapi/WinApi32.h"

#include <QFile>
#include <cstdint>
#include <vector>

namespace {

const char *const FixedName = "Video Morvanel";
constexpr qint64 RiffHeaderSize = 12;

// The characters of the ANSI code page (Windows-1252) between 0x80 and 0x9F; 0 where the
// code page has none.
constexpr char16_t AnsiHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ansiByte(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (int i = 0; i < 32; ++i)
        if (AnsiHighControls[i] != 0 && AnsiHighControls[i] == character)
            return static_cast<char>(0x80 + i);
    return '?'; // the code page's replacement for what it cannot hold
}

QByteArray ansiBytes(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text)
        bytes.append(ansiByte(character.unicode()));
    return bytes;
}

QByteArray subChunk(const char *id, const QByteArray &text) {
    const auto chunkSize = static_cast<std::uint32_t>(text.size() + 1);
    QByteArray chunk(id, 4);
    chunk += windowsapi::DwordToBytes(chunkSize);
    chunk += text;
    chunk += '\0';
    if (chunkSize % 2 == 1) chunk += '\0';
    return chunk;
}

// The RIFF chunks that make up the whole file: an ordinary movie is one "AVI " chunk; a movie
// past 1 GiB goes on in "AVIX" chunks. Nothing when the file is not such a chain.
struct RiffChunk {
    qint64 offset = 0;
    std::uint32_t size = 0;
};
std::vector<RiffChunk> riffChunks(QFile &file) {
    const qint64 length = file.size();
    std::vector<RiffChunk> chunks;
    qint64 offset = 0;
    while (offset < length) {
        if (!file.seek(offset)) return {};
        const QByteArray header = file.read(RiffHeaderSize);
        const QByteArray form = offset == 0 ? "AVI " : "AVIX";
        if (header.size() != RiffHeaderSize || !header.startsWith("RIFF") ||
            header.mid(8, 4) != form)
            return {};
        const std::uint32_t size = windowsapi::BytesToDword(header.mid(4, 4));
        const qint64 end = offset + 8 + size;
        const qint64 next = end + (size % 2); // chunks start on even offsets
        if (end > length) return {};
        chunks.push_back(RiffChunk{offset, size});
        offset = next > length ? end : next;
    }
    return chunks;
}

// Writes bytes over what the file holds at offset, putting the old bytes back when the write
// fails partway.
bool overwrite(QFile &file, qint64 offset, const QByteArray &bytes) {
    if (!file.seek(offset)) return false;
    const QByteArray before = file.read(bytes.size());
    if (before.size() != bytes.size()) return false;
    if (file.seek(offset) && file.write(bytes) == bytes.size()) return true;
    file.seek(offset);
    file.write(before);
    return false;
}

// Players read the information of a movie past 1 GiB only in its first RIFF chunk. Its header
// keeps room there in a "JUNK" chunk before the frames: the list takes that room, and what it
// leaves stays a smaller "JUNK" chunk, so the file keeps its length and its structure.
bool writeIntoHeaderReserve(QFile &file, const RiffChunk &first, const QByteArray &list) {
    const qint64 end = first.offset + 8 + first.size;
    for (qint64 at = first.offset + RiffHeaderSize; at + RiffHeaderSize <= end;) {
        if (!file.seek(at)) return false;
        const QByteArray header = file.read(RiffHeaderSize);
        if (header.size() != RiffHeaderSize) return false;
        const std::uint32_t size = windowsapi::BytesToDword(header.mid(4, 4));
        if (header.startsWith("LIST") && header.mid(8, 4) == "movi") return false;
        const qint64 room = 8 + qint64{size} + size % 2;
        const qint64 left = room - list.size();
        if (header.startsWith("JUNK") && (left == 0 || left >= 8)) {
            QByteArray bytes = list;
            if (left > 0) {
                bytes += "JUNK";
                bytes += windowsapi::DwordToBytes(static_cast<std::uint32_t>(left - 8));
                bytes += QByteArray(left - 8, '\0');
            }
            return overwrite(file, at, bytes);
        }
        at += room;
    }
    return false;
}

// Appends the list to the file, which ends with the RIFF chunk, and enlarges that chunk by it.
// A write that fails is undone: the movie stays as it was.
bool appendToChunk(QFile &file, const RiffChunk &riff, const QByteArray &list) {
    const qint64 grownSize = qint64{riff.size} + list.size();
    if (grownSize > qint64{UINT32_MAX}) return false;
    const qint64 oldLength = file.size();
    const qint64 sizeField = riff.offset + 4;
    const bool appended =
        file.seek(oldLength) && file.write(list) == list.size() && file.seek(sizeField) &&
        file.write(windowsapi::DwordToBytes(static_cast<std::uint32_t>(grownSize))) == 4;
    if (!appended) {
        file.resize(oldLength);
        file.seek(sizeField);
        file.write(windowsapi::DwordToBytes(riff.size));
    }
    return appended;
}

} // namespace

QByteArray AviInfoList(const AviInfoTexts &texts) {
    QByteArray chunks;
    chunks += subChunk("ICOP", ansiBytes(texts.copyright));
    chunks += subChunk("IART", ansiBytes(texts.artist));
    chunks += subChunk("ICMT", ansiBytes(texts.comments));
    chunks += subChunk("INAM", FixedName);
    chunks += subChunk("IPRD", ansiBytes(texts.product));
    chunks += subChunk("ISBJ", ansiBytes(texts.subject));
    chunks += subChunk("ISRC", ansiBytes(texts.source));
    QByteArray list("LIST");
    list += windowsapi::DwordToBytes(static_cast<std::uint32_t>(4 + chunks.size()));
    list += "INFO";
    list += chunks;
    return list;
}

bool WriteAviInfo(const QString &fileName, const QString &copyright, const QString &artist,
                  const QString &subject, const QString &product, const QString &source,
                  const QString &comments) {
    const QByteArray list = AviInfoList({copyright, artist, subject, product, source, comments});
    // Opening for reading and writing never creates the file, unlike opening to append. No
    // buffer: a write the disk refuses fails there and then, and nothing waits in a buffer to
    // be written over the header after the undo.
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return false;
    const std::vector<RiffChunk> riffs = riffChunks(file);
    if (riffs.empty() || riffs.back().offset + 8 + riffs.back().size != file.size()) return false;
    if (riffs.size() > 1 && writeIntoHeaderReserve(file, riffs.front(), list)) return true;
    return appendToChunk(file, riffs.back(), list);
}
