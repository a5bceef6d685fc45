/*
 * Forwards Qt's toggled signal to Click, so setting an unchanged value runs nothing.
 */
#include "platform/ui/CheckBox.h"

namespace ui {

CheckBox::CheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::toggled, this, [this] {
        if (Click) Click();
    });
}

} // namespace ui
