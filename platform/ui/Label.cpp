#include "platform/ui/Label.h"

#include "platform/ui/Colors.h"

#include <QMouseEvent>

namespace ui {

void Label::setForeColor(std::uint32_t color) {
    foreColor_ = color;
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, toQColor(color));
    setPalette(shown);
    // A style sheet of a surrounding toolbar or panel would otherwise paint its own colour.
    setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(color).name()));
}

} // namespace ui

namespace ui {

void Label::mouseDoubleClickEvent(QMouseEvent *event) {
    if (DblClick)
        DblClick();
    else
        QLabel::mouseDoubleClickEvent(event);
}

} // namespace ui
