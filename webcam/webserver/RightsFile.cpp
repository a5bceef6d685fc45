/*
 * Decides whether a user may use the video-spy right by reading that user's rights file. The name
 * is checked before it becomes part of a path, the contents are split into fields, and the first
 * two must equal the scrambled name and password before the rights after them are searched.
 * Whatever goes wrong on the way, such as a file that cannot be opened or too few fields, ends in
 * a refusal.
 */
#include "webcam/webserver/RightsFile.h"

#include <QFile>

namespace webserver {

namespace {

const QString VideoSpyRight = QStringLiteral("KRELSTOV");
// 1048576 bytes; anything beyond that is not read.
constexpr qint64 LargestRightsFileBytes = 1 << 20;

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Moves past the delimiter that ends a field: a comma, or one line end (CR LF counts once).
qsizetype skipDelimiter(const QString &content, qsizetype at) {
    // Can be one past the size, after a quoted field that was never closed.
    if (at >= content.size()) return at;
    if (content[at] == QLatin1Char(',')) return at + 1;
    if (content[at] == QLatin1Char('\r') && at + 1 < content.size() &&
        content[at + 1] == QLatin1Char('\n'))
        return at + 2;
    return at + 1;
}

// Stricter than a check by segments: ".." is refused anywhere, even in "a..b".
bool canNameFile(const QString &userName) {
    return !userName.contains(QLatin1Char('\\')) && !userName.contains(QLatin1Char('/')) &&
           !userName.contains(QLatin1Char(':')) && !userName.contains(QStringLiteral("..")) &&
           !userName.contains(QChar(0));
}

bool grantsInFields(const QStringList &fields, const QString &userName, const QString &password,
                    const Scrambler &scramble) {
    if (fields.size() < 2 || fields[0] != scramble(userName) || fields[1] != scramble(password))
        return false;
    const QString right = scramble(VideoSpyRight);
    // The bound ensures that a right has a value behind it; a right name in last place grants
    // nothing.
    for (qsizetype i = 2; i + 1 < fields.size(); ++i) {
        if (fields[i] != right) continue;
        // Steps onto the value, so that it is not taken for a name in the next round. The first
        // "1" or "0" decides; with another value the search goes on.
        const QString &value = fields[++i];
        if (value == QStringLiteral("1")) return true;
        if (value == QStringLiteral("0")) return false;
    }
    return false;
}

} // namespace

// For example, ab ,"c,d"x gives "ab" and "c,d". Two commas in a row give an empty field between
// them, but a comma at the very end adds none.
QStringList sequentialFields(const QString &content) {
    QStringList fields;
    qsizetype at = 0;
    while (at < content.size()) {
        while (at < content.size() &&
               (content[at] == QLatin1Char(' ') || content[at] == QLatin1Char('\t')))
            ++at;
        if (at >= content.size()) break;
        QString field;
        if (content[at] == QLatin1Char('"')) {
            const qsizetype closing = content.indexOf(QLatin1Char('"'), at + 1);
            // An unclosed quote takes in everything up to the end of the content.
            const qsizetype end = closing < 0 ? content.size() : closing;
            field = content.mid(at + 1, end - at - 1);
            at = end + 1;
            // Whatever stands between the closing quote and the delimiter is not part of it.
            while (at < content.size() && content[at] != QLatin1Char(',') &&
                   !isLineEnd(content[at]))
                ++at;
        } else {
            const qsizetype start = at;
            while (at < content.size() && content[at] != QLatin1Char(',') &&
                   !isLineEnd(content[at]))
                ++at;
            field = content.mid(start, at - start);
            while (field.endsWith(QLatin1Char(' ')) || field.endsWith(QLatin1Char('\t')))
                field.chop(1);
        }
        fields.append(field);
        at = skipDelimiter(content, at);
    }
    return fields;
}

bool rightsFileGrantsVideoSpy(const QString &rightsFolder, const QString &userName,
                              const QString &password, const Scrambler &scramble) {
    // Must come before the path is built, as the name becomes part of it. The folder is joined on
    // directly and has to end in its separator.
    if (!canNameFile(userName)) return false;
    // The name arrives one character per byte; file names are spelled in UTF-8.
    QFile file(rightsFolder + QString::fromUtf8(userName.toLatin1()) + QStringLiteral(".usr"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // One character per byte, so no byte is lost or merged before the comparison with the
    // scrambled texts.
    const QString content = QString::fromLatin1(file.read(LargestRightsFileBytes));
    return grantsInFields(sequentialFields(content), userName, password, scramble);
}

} // namespace webserver
