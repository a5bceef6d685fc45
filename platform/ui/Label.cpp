#include "platform/ui/Label.h"

#include "platform/ui/Colors.h"

namespace ui {

void Label::setForeColor(std::uint32_t color) {
    foreColor_ = color;
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, toQColor(color));
    setPalette(shown);
}

} // namespace ui
