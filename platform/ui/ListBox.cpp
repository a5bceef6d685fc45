#include "platform/ui/ListBox.h"

#include "platform/basic/RuntimeError.h"

namespace ui {

ListBox::ListBox(QWidget *parent)
    : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (Click) Click();
    });
}

void ListBox::RemoveItem(int index) {
    if (index < 0 || index >= count()) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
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
    setCurrentRow(index);
    if (index == -1) clearSelection();
    if (Click) Click();
}

} // namespace ui
