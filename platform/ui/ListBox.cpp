/*
 * Drives a Qt list by index and reports selections through Click. Changes that Qt signals arrive
 * by way of currentRowChanged; setListIndex mutes that path and calls Click itself.
 */
#include "platform/ui/ListBox.h"

#include "platform/basic/RuntimeError.h"

namespace ui {

ListBox::ListBox(QWidget *parent)
    : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A selection moved by the mouse or the keyboard runs Click, as setting ListIndex does.
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (!settingIndex_ && Click) Click();
    });
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= count()) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
    // takeItem gives up the list's ownership, so the item has to be deleted here.
    delete takeItem(index);
}

QString ListBox::List(int index) const {
    const QListWidgetItem *found = item(index);
    return found ? found->text() : QString();
}

void ListBox::setList(int index, const QString &text) {
    if (QListWidgetItem *found = item(index)) found->setText(text);
}

void ListBox::setListIndex(int index) {
    if (index < -1 || index >= count()) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
    // With the flag set the currentRowChanged handler stays quiet, so Click runs once, below, even
    // when the row was already current and Qt signals nothing.
    settingIndex_ = true;
    setCurrentRow(index);
    if (index == -1) clearSelection();
    settingIndex_ = false;
    if (Click) Click();
}

} // namespace ui
