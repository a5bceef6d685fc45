// The mouse pointer of a form by the programs' numbers: 0 default, 11 hourglass, 5 size-all
// arrows, 1 arrow.
#pragma once

class QWidget;

namespace ui {

enum MousePointerShape : int {
    vbDefault = 0,
    vbArrow = 1,
    vbSizeAll = 5,
    vbHourglass = 11,
};

void setMousePointer(QWidget *form, int pointer);
int mousePointer(const QWidget *form);

} // namespace ui
