// A panel's text fitted to the room the panel has, in the font it is shown with: words go on
// further lines rather than being cut, and a file path too long for its line is shortened in
// the middle, keeping the file's own name whole where there is room for it.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace ui {

// TEXT as it is when it fits WIDTHPX; otherwise its lines, joined by "\n".
QString fitToWidth(const QString &text, const QFontMetrics &metrics, int widthPx);

} // namespace ui
