/*
 * Starts the range at 0 to 100 and forwards valueChanged to Change.
 */
#include "platform/ui/UpDown.h"

namespace ui {

UpDown::UpDown(QWidget *parent)
    : QSpinBox(parent) {
    setRange(0, 100);
    connect(this, &QSpinBox::valueChanged, this, [this] {
        if (Change) Change();
    });
}

} // namespace ui
