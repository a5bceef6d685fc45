/*
 * Shows a pointer number as a widget's cursor and keeps the number on the widget.
 */
#include "platform/ui/MousePointer.h"

#include <QVariant>
#include <QWidget>

namespace ui {
namespace {

const char *PointerProperty = "morvanel.mousePointer";

} // namespace

void setMousePointer(QWidget *form, int pointer) {
    if (!form) return;
    // Kept as given, so a number without a cursor of its own below still reads back unchanged.
    form->setProperty(PointerProperty, pointer);
    switch (pointer) {
    case vbHourglass:
        form->setCursor(Qt::WaitCursor);
        break;
    case vbSizeAll:
        form->setCursor(Qt::SizeAllCursor);
        break;
    case vbArrow:
        form->setCursor(Qt::ArrowCursor);
        break;
    default:
        form->unsetCursor();
        break;
    }
}

int mousePointer(const QWidget *form) {
    // A form never given a pointer yields an invalid QVariant, whose toInt is 0, vbDefault.
    return form ? form->property(PointerProperty).toInt() : vbDefault;
}

} // namespace ui
