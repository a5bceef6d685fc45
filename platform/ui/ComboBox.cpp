/*
 * Runs Click on two paths: Qt's activated signal for a user's choice, and setListIndex for code,
 * because setCurrentIndex does not emit activated.
 */
#include "platform/ui/ComboBox.h"

#include "platform/basic/RuntimeError.h"

#include <QLineEdit>

namespace ui {

ComboBox::ComboBox(QWidget *parent, ComboStyle style)
    : QComboBox(parent) {
    setEditable(style == ComboStyle::DropDownCombo);
    connect(this, &QComboBox::activated, this, [this] {
        if (Click) Click();
    });
}

void ComboBox::Clear() {
    clear();
    if (isEditable()) setEditText(QString());
}

void ComboBox::setListIndex(int index) {
    if (index < -1 || index >= count()) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
    setCurrentIndex(index);
    if (Click) Click();
}

void ComboBox::setText(const QString &text) {
    if (isEditable()) {
        setEditText(text);
        return;
    }
    // MatchFixedString ignores case, so "red" finds "Red"; the match goes through setListIndex and
    // therefore runs Click as well.
    const int found = findText(text, Qt::MatchFixedString);
    if (found < 0) throw basic::RuntimeError(383, QStringLiteral("'Text' property is read-only"));
    setListIndex(found);
}

} // namespace ui
