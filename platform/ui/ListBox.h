// A list box. Setting ListIndex runs its Click handler at once, as a user's choice of an
// item (by mouse or keyboard) does; -1 selects nothing.
#pragma once

#include <QListWidget>
#include <functional>

namespace ui {

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    void AddItem(const QString &text) { addItem(text); }
    void RemoveItem(int index);
    void Clear() { clear(); }
    int ListCount() const { return count(); }
    QString List(int index) const;
    void setList(int index, const QString &text);
    int ListIndex() const { return currentRow(); }
    void setListIndex(int index);

    std::function<void()> Click;

private:
    bool settingIndex_ = false;
};

} // namespace ui
