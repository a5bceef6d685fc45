/*
 * Finds the readable description of a four-character codec code in the codec.qn file. The file is
 * read whole, split into items and decoded one item at a time; the first item must decode to the
 * expected header before the rest are searched. A missing file or a wrong header is told in a
 * message box, while an unknown code just gets a text naming it.
 */
#include "studio/movies/Codec.h"

#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"

#include <QFile>

namespace studio {
namespace {

bool endsItem(char c) {
    return c == ',' || c == '\n' || c == '\r';
}

// Past the comma or line end (a CR LF pair counts once) that ended an item.
qsizetype skipDelimiter(QByteArrayView text, qsizetype at) {
    if (at >= text.size()) return at;
    // Taken as two line ends, a CR LF pair would add an empty item after each line.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
    return at + 1;
}

void tellCodecInfoFault(const char *text) {
    ui::MsgBox(QString::fromLatin1(text), ui::vbCritical | ui::vbOKOnly, ui::applicationTitle());
}

} // namespace

// Splits on commas and line ends, with quotes protecting commas: a, "b,c" x followed by a new line
// and d gives a / b,c / d. Two commas in a row give an empty item, but a comma at the very end
// adds none.
QStringList DelimitedItems(QByteArrayView text) {
    QStringList items;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size()) break;
        QByteArray item;
        if (text[at] == '"') {
            const qsizetype close = text.indexOf('"', at + 1);
            // Without a closing quote the item runs to the end of the text.
            const qsizetype end = close < 0 ? text.size() : close;
            item = text.sliced(at + 1, end - at - 1).toByteArray();
            at = close < 0 ? text.size() : close + 1;
            while (at < text.size() && !endsItem(text[at]))
                ++at; // what follows the quote
        } else {
            const qsizetype start = at;
            while (at < text.size() && !endsItem(text[at]))
                ++at;
            item = text.sliced(start, at - start).toByteArray();
            // Only unquoted items lose their trailing blanks; quoted ones keep theirs.
            while (item.endsWith(' ') || item.endsWith('\t'))
                item.chop(1);
        }
        // Latin-1 turns each byte into the character of the same value, which the subtraction in
        // DecodeCodecInfoLine relies on.
        items << QString::fromLatin1(item);
        at = skipDelimiter(text, at);
    }
    return items;
}

QString DecodeCodecInfoLine(const QString &item) {
    QString decoded;
    decoded.reserve(item.size());
    // A character below the shift cannot come from a stored item; it reads as "?" rather
    // than as a control character.
    for (const QChar c : item)
        decoded +=
            c.unicode() >= CodecInfoShift ? QChar(c.unicode() - CodecInfoShift) : QLatin1Char('?');
    return decoded;
}

QString GetCodecDescription(const QString &code) {
    QFile file(FindShippedFile(Globals.AppFolder + QStringLiteral("codec.qn")));
    if (!file.open(QIODevice::ReadOnly)) {
        tellCodecInfoFault("ERROR C100: Can't find CODEC Information file.");
        return QString();
    }
    const QStringList items = DelimitedItems(file.readAll());
    file.close();
    // The empty test comes first because first() needs at least one item.
    if (items.isEmpty() || DecodeCodecInfoLine(items.first()) != QLatin1String(CodecInfoHeader)) {
        tellCodecInfoFault("ERROR C101: Error in Script Alpha.");
        return QStringLiteral("Error");
    }
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString entry = DecodeCodecInfoLine(items[i]);
        // Characters 0 to 3 are the code, character 4 is a separator that is skipped, and the
        // description starts at 5. The first match wins, and a code longer than four characters
        // never matches.
        if (entry.left(4).compare(code, Qt::CaseInsensitive) == 0) return entry.mid(5);
    }
    return QStringLiteral("Unknown CODEC (") + code.toUpper() + QLatin1Char(')');
}

} // namespace studio
