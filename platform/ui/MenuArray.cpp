#include "platform/ui/MenuArray.h"

namespace ui {

MenuArray::MenuArray(QMenu *menu, CheckMarks marks)
    : QObject(menu)
    , menu_(menu)
    , marks_(marks) {}

int MenuArray::addItem(const QString &caption, const QKeySequence &shortcut) {
    const int index = count();
    QAction *action =
        caption == QLatin1String("-") ? menu_->addSeparator() : menu_->addAction(caption);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (!action->isSeparator())
        connect(action, &QAction::triggered, this, [this, index, action] {
            // The desktop has already flipped the mark of a checkable item; the handler
            // decides it, from the mark as it stood.
            if (marks_ == CheckMarks::SetByHandler && action->isCheckable())
                action->setChecked(!action->isChecked());
            click(index);
        });
    items_.push_back(action);
    return index;
}

int MenuArray::addSubmenu(const QString &caption, QMenu *submenu) {
    submenu->setTitle(caption);
    items_.push_back(menu_->addMenu(submenu));
    return count() - 1;
}

void MenuArray::click(int index) {
    if (index < 0 || index >= count() || items_[static_cast<size_t>(index)]->isSeparator()) return;
    if (Click) Click(index);
}

} // namespace ui
