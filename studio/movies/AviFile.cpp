#include "studio/movies/AviFile.h"

#include "common/windowsapi/WinApi32.h"

#include <QFile>
#include <cstdint>
#include <optional>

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

// The RIFF chunk the list goes into: the last of the RIFF chunks that make up the whole file.
// An ordinary movie is one "AVI " chunk; a movie past 1 GiB goes on in "AVIX" chunks, and a
// list added to the first of those would cut the movie off behind it. Nothing when the file
// is not such a chain.
struct RiffChunk {
    qint64 offset = 0;
    std::uint32_t size = 0;
};
std::optional<RiffChunk> lastRiffChunk(QFile &file) {
    const qint64 length = file.size();
    std::optional<RiffChunk> last;
    qint64 offset = 0;
    while (offset < length) {
        if (!file.seek(offset)) return std::nullopt;
        const QByteArray header = file.read(RiffHeaderSize);
        const QByteArray form = offset == 0 ? "AVI " : "AVIX";
        if (header.size() != RiffHeaderSize || !header.startsWith("RIFF") ||
            header.mid(8, 4) != form)
            return std::nullopt;
        const std::uint32_t size = windowsapi::BytesToDword(header.mid(4, 4));
        const qint64 end = offset + 8 + size;
        const qint64 next = end + (size % 2); // chunks start on even offsets
        if (end > length) return std::nullopt;
        last = RiffChunk{offset, size};
        offset = next > length ? end : next;
    }
    return last;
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
    // Opening for reading and writing never creates the file, unlike opening to append.
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadWrite)) return false;
    const std::optional<RiffChunk> riff = lastRiffChunk(file);
    if (!riff || riff->offset + 8 + riff->size != file.size()) return false;
    const qint64 grownSize = qint64{riff->size} + list.size();
    if (grownSize > qint64{UINT32_MAX}) return false;
    const qint64 oldLength = file.size();
    const qint64 sizeField = riff->offset + 4;
    const bool appended =
        file.seek(oldLength) && file.write(list) == list.size() && file.seek(sizeField) &&
        file.write(windowsapi::DwordToBytes(static_cast<std::uint32_t>(grownSize))) == 4 &&
        file.flush();
    if (!appended) {
        // Undo a half-done write: the movie stays as it was.
        file.resize(oldLength);
        file.seek(sizeField);
        file.write(windowsapi::DwordToBytes(riff->size));
    }
    return appended;
}
