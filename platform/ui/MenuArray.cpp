#include "platform/ui/MenuArray.h"

namespace ui {

MenuArray::MenuArray(QMenu *menu)
    : QObject(menu)
    , menu_(menu) {}

int MenuArray::addItem(const QString &caption, const QKeySequence &shortcut) {
    const int index = count();
    QAction *action =
        caption == QLatin1String("-") ? menu_->addSeparator() : menu_->addAction(caption);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (!action->isSeparator())
        connect(action, &QAction::triggered, this, [this, index] { click(index); });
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
