#include "platform/ui/FittedText.h"

#include <QStringList>

namespace ui {
namespace {

const QString Ellipsis = QStringLiteral("\u2026");

// The last part of a path with its slash ("/capture.avi"); empty for a word with no folder.
QString lastPart(const QString &word) {
    const qsizetype slash = word.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : word.mid(slash);
}

// The narrowest a word is shortened to: an ellipsis and the file's own name.
int narrowestPx(const QString &word, const QFontMetrics &metrics) {
    return metrics.horizontalAdvance(Ellipsis + lastPart(word));
}

// WORD within ROOMPX: the folders give way first, then the name itself.
QString shortened(const QString &word, const QFontMetrics &metrics, int roomPx) {
    if (metrics.horizontalAdvance(word) <= roomPx) return word;
    const QString name = lastPart(word);
    if (!name.isEmpty() && narrowestPx(word, metrics) <= roomPx) {
        const QString folders = word.left(word.size() - name.size());
        return metrics.elidedText(folders, Qt::ElideMiddle,
                                  roomPx - metrics.horizontalAdvance(name)) +
               name;
    }
    return metrics.elidedText(word, Qt::ElideMiddle, roomPx);
}

} // namespace

QString fitToWidth(const QString &text, const QFontMetrics &metrics, int widthPx) {
    if (metrics.horizontalAdvance(text) <= widthPx) return text;
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(joined) <= widthPx) {
            line = joined;
            continue;
        }
        // A path stays on the line it begins ("Filename: /ho…/capture.avi"); other words
        // go on the next.
        const bool path = !lastPart(word).isEmpty();
        const int roomLeftPx =
            widthPx - (line.isEmpty() ? 0 : metrics.horizontalAdvance(line + QLatin1Char(' ')));
        if (path && !line.isEmpty() && narrowestPx(word, metrics) <= roomLeftPx) {
            lines << line + QLatin1Char(' ') + shortened(word, metrics, roomLeftPx);
            line.clear();
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line = shortened(word, metrics, widthPx);
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace ui
