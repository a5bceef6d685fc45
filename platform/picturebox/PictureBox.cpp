#include "platform/picturebox/PictureBox.h"

#include "platform/basic/Twips.h"
#include "platform/ui/Colors.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

namespace {

QStringList textLines(const QString &text) {
    static const QRegularExpression lineBreak("\r\n|\n|\r");
    return text.split(lineBreak);
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
    , image_(blankDrawing(size())) {
    // The drawing covers the whole box, so nothing behind it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const QImage &picture) {
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    if (!picture_.isNull()) resize(picture_.size());
    Cls();
}

void PictureBox::Cls() {
    // A drawing that is still the picture itself (the same shared pixels, nothing drawn since)
    // shows already: repainting it would change nothing on the screen.
    const bool showsPicture = !picture_.isNull() && image_.cacheKey() == picture_.cacheKey();
    // Shared until the first stroke: drawing on the image gives it pixels of its own.
    image_ = picture_.isNull() ? blankDrawing(size()) : picture_;
    CurrentX = 0;
    CurrentY = 0;
    if (!showsPicture) update();
}

float PictureBox::TextWidth(const QString &text) const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString &line : textLines(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return float(widest);
}

float PictureBox::TextHeight(const QString &text) const {
    return float(QFontMetricsF(font()).height() * textLines(text).size());
}

void PictureBox::Print(const QString &text) {
    const QFontMetricsF metrics(font());
    QPainter painter(&image_);
    painter.setFont(font());
    painter.setPen(ui::toQColor(ForeColor));
    // Lines after a break start at the left edge, like any printed line.
    qreal x = CurrentX;
    qreal y = CurrentY;
    QRect changed;
    for (const QString &line : textLines(text)) {
        const QRectF lineBox(x, y, metrics.horizontalAdvance(line), metrics.height());
        const QPointF baseline(x, y + metrics.ascent());
        if (!FontTransparent) painter.fillRect(lineBox, ui::toQColor(BackColor));
        painter.drawText(baseline, line);
        // Only the text is repainted: its box and its ink, which may reach past the box, with
        // a pixel for the smoothed edges.
        const QRectF ink = metrics.boundingRect(line).translated(baseline);
        changed |= lineBox.united(ink).toAlignedRect().adjusted(-1, -1, 1, 1);
        x = 0;
        y += metrics.height();
    }
    CurrentX = 0;
    CurrentY = float(y);
    update(changed);
}

int PictureBox::WidthTwips() const {
    return basic::pixelsToTwips(width());
}
int PictureBox::HeightTwips() const {
    return basic::pixelsToTwips(height());
}

void PictureBox::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect area = event->rect();
    if (!image_.rect().contains(area)) painter.fillRect(area, ui::toQColor(BackColor));
    painter.drawImage(area.topLeft(), image_, area);
}

// A box that grows keeps its drawing in the corner and fills the rest with its back colour.
void PictureBox::resizeEvent(QResizeEvent *) {
    if (image_.size() == size()) return;
    QImage grown = blankDrawing(size());
    QPainter painter(&grown);
    painter.drawImage(0, 0, image_);
    painter.end();
    image_ = grown;
}

QImage PictureBox::blankDrawing(QSize size) const {
    QImage drawing(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    drawing.fill(ui::toQColor(BackColor));
    return drawing;
}
