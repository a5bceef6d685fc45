// A drop-down list or combo box. Setting ListIndex runs its Click handler at once, as a
// user's choice does, even when the index does not change; -1 selects nothing.
#pragma once

#include <QComboBox>
#include <functional>

namespace ui {

enum class ComboStyle { DropDownList, DropDownCombo };

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr, ComboStyle style = ComboStyle::DropDownList);

    void AddItem(const QString &text) { addItem(text); }
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const { return itemText(index); }
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index);
    QString Text() const { return currentText(); }
    void setText(const QString &text);

    std::function<void()> Click;

private:
    bool settingIndex_ = false;
};

} // namespace ui
