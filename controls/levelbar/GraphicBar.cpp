#include "controls/levelbar/GraphicBar.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/ui/Colors.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr std::int32_t LowestLevel = 1;
constexpr std::int32_t HighestLevel = 100;

// A colour from a host: any 32-bit value, signed as the hosts' Long or unsigned.
std::uint32_t colorOf(const QVariant &value) {
    bool isNumber = false;
    const qlonglong number = value.toLongLong(&isNumber);
    if (isNumber && number >= INT32_MIN && number <= UINT32_MAX)
        return static_cast<std::uint32_t>(number);
    return static_cast<std::uint32_t>(basic::toInt32(basic::numericValue(value.toString())));
}

const com::MemberTable<GraphicBar> &memberTable() {
    using Control = GraphicBar;
    static const auto table =
        com::MemberTable<Control>()
            .property(Control::DispValue, {},
                      [](Control &c, const QVariant &v) {
                          c.setValue(basic::toInt32(basic::numericValue(v.toString())));
                      })
            .property(
                Control::DispBackColor,
                [](Control &c) { return QVariant::fromValue(c.BackColor()); },
                [](Control &c, const QVariant &v) { c.setBackColor(colorOf(v)); });
    return table;
}

} // namespace

GraphicBar::GraphicBar(QWidget *parent)
    : QWidget(parent)
    , backColor_(ui::fromQColor(palette().color(QPalette::Button))) {
    resize(DesignWidthPixels, DesignHeightPixels);
    drawing_ = blankDrawing();
}

QVariant GraphicBar::invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) {
    return memberTable().invoke(*this, member, kind, arguments);
}

std::uint32_t GraphicBar::BackColor() const {
    return backColor_;
}

void GraphicBar::setBackColor(std::uint32_t color) {
    backColor_ = color;
    drawing_ = blankDrawing();
    update();
}

void GraphicBar::setValue(std::int32_t percent) {
    drawing_ = blankDrawing();
    if (percent >= LowestLevel && percent <= HighestLevel) {
        // The bar's end is worked out in twips, as the control measures itself, and kept in 32
        // bits: a control wider than 32,767 twips still shows its bar.
        const int widthTwips = basic::pixelsToTwips(width());
        const std::int32_t barTwips = basic::toInt32(double(widthTwips) * percent / 100.0);
        const int barPixels =
            static_cast<int>(std::lround(double(barTwips) / basic::TwipsPerPixel));
        QPainter painter(&drawing_);
        painter.fillRect(0, 0, barPixels, height(), ui::toQColor(BarColor));
    }
    update();
}

// A control that grew since the last drawing shows its background colour beyond it.
void GraphicBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::toQColor(backColor_));
    painter.drawImage(0, 0, drawing_);
}

QImage GraphicBar::blankDrawing() const {
    QImage drawing(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    drawing.fill(ui::toQColor(backColor_));
    return drawing;
}
