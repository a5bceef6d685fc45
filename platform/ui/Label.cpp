#include "platform/ui/Label.h"

#include "platform/ui/Colors.h"

#include <QMouseEvent>

namespace ui {

void Label::setCaption(const QString &caption) {
    setText(caption);
    updateCutCaptionToolTip();
}

void Label::showCutCaptionInToolTip() {
    cutCaptionInToolTip_ = true;
    updateCutCaptionToolTip();
}

void Label::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    updateCutCaptionToolTip();
}

// What the label shows lies within its parent: a label taller than the panel it sits in shows
// only the lines inside the panel.
bool Label::showsWholeCaption() const {
    const QRect visible = parentWidget()
                              ? geometry().intersected(QRect(QPoint(0, 0), parentWidget()->size()))
                              : rect();
    if (wordWrap()) return heightForWidth(width()) <= visible.height();
    const int marginsPx = 2 * margin();
    const QFontMetrics metrics = fontMetrics();
    return metrics.horizontalAdvance(text()) + marginsPx <= visible.width() &&
           metrics.height() + marginsPx <= visible.height();
}

void Label::updateCutCaptionToolTip() {
    if (!cutCaptionInToolTip_) return;
    setToolTip(showsWholeCaption() ? QString() : text());
}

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
