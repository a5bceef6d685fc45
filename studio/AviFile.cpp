/*
 * Builds a RIFF INFO list from the user's texts and appends it to an existing AVI file. Each text
 * is turned into Windows-1252 bytes, wrapped in a sub-chunk and joined under one LIST header. The
 * list is written only after the file's header and the enlarged size have passed their checks, and
 * a failed write is rolled back to the old length and size.
 */
#include "studio/AviFile.h"

#include "common/windowsapi/WinApi32.h"

#include <QFile>
#include <cstdint>

namespace {

const char *const FixedName = "Video Morvanel";
constexpr qint64 RiffHeaderSize = 12;

// The characters of the ANSI code page (Windows-1252) between 0x80 and 0x9F; 0 where the
// code page has none.
constexpr char16_t AnsiHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF have the same value in Unicode and in the code page. The rest is searched
// in the table, whose index is the offset from 0x80: the euro sign 0x20AC at index 0 becomes 0x80,
// and 0x0178 at index 31 becomes 0x9F.
char ansiByte(char16_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (int i = 0; i < 32; ++i)
        if (AnsiHighControls[i] != 0 && AnsiHighControls[i] == character)
            return static_cast<char>(0x80 + i);
    return '?'; // the code page's replacement for what it cannot hold
}

// Works on UTF-16 units, so a character outside the basic plane, stored as two surrogates, comes
// out as two question marks.
QByteArray ansiBytes(const QString &text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text)
        bytes.append(ansiByte(character.unicode()));
    return bytes;
}

QByteArray subChunk(const char *id, const QByteArray &text) {
    // The size counts the closing zero but not the pad byte, as RIFF wants chunks to start at even
    // offsets. "abcd" gives size 5 and one pad byte, 14 bytes in all with the 8-byte header; "abc"
    // gives size 4 and no pad.
    const auto chunkSize = static_cast<std::uint32_t>(text.size() + 1);
    QByteArray chunk(id, 4);
    chunk += windowsapi::DwordToBytes(chunkSize);
    chunk += text;
    chunk += '\0';
    if (chunkSize % 2 == 1) chunk += '\0';
    return chunk;
}

// Whether the file is one RIFF "AVI " chunk covering the whole file, and its RIFF size.
bool readRiffSize(QFile &file, std::uint32_t &riffSize) {
    const QByteArray header = file.read(RiffHeaderSize);
    if (header.size() != RiffHeaderSize || !header.startsWith("RIFF") || header.mid(8, 4) != "AVI ")
        return false;
    riffSize = windowsapi::BytesToDword(header.mid(4, 4));
    // The RIFF size leaves out the 8 bytes of the tag and the size field itself. Trailing data or
    // a second RIFF chunk makes the sum differ from the file's length.
    return qint64{riffSize} + 8 == file.size();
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
    // The 4 is the form type "INFO", which belongs to the list's contents.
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
    std::uint32_t riffSize = 0;
    if (!readRiffSize(file, riffSize)) return false;
    // Added in 64 bits, so that a sum past 32 bits is seen by the check below instead of wrapping
    // round.
    const qint64 grownSize = qint64{riffSize} + list.size();
    if (grownSize > qint64{UINT32_MAX}) return false;
    const qint64 oldLength = file.size();
    // The list goes in before the size at offset 4 is raised, and the chain stops at the first
    // step that fails.
    const bool appended =
        file.seek(oldLength) && file.write(list) == list.size() && file.seek(4) &&
        file.write(windowsapi::DwordToBytes(static_cast<std::uint32_t>(grownSize))) == 4 &&
        file.flush();
    if (!appended) {
        file.resize(oldLength);
        file.seek(4);
        file.write(windowsapi::DwordToBytes(riffSize));
    }
    return appended;
}
