/*
 * Paints a sample label by turning its two colours into a style sheet. Each setter stores its
 * colour and then rebuilds the whole sheet, since both colours share one string.
 */
#include "common/settingsdialog/StampSample.h"

#include "platform/ui/Colors.h"

namespace settingsdialog {

StampSample::StampSample(QWidget *parent)
    : ui::Label(QStringLiteral("Sample"), parent) {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    repaintColours();
}

void StampSample::setBackColor(std::uint32_t color) {
    // Drops the top byte: 0xFF0000FF becomes 0x0000FF, plain red.
    backColor_ = color & 0xFFFFFFu;
    repaintColours();
}

void StampSample::setForeColor(std::uint32_t color) {
    ui::Label::setForeColor(color & 0xFFFFFFu);
    repaintColours();
}

void StampSample::repaintColours() {
    setStyleSheet(QStringLiteral("color: %1; background-color: %2;")
                      .arg(ui::toQColor(ForeColor()).name(), ui::toQColor(backColor_).name()));
}

} // namespace settingsdialog
