// A menu whose items form one array addressed by index, separators included ("-" items take
// an index and are never clicked); one Click handler receives the index of the clicked item.
#pragma once

#include <QKeySequence>
#include <QMenu>
#include <functional>
#include <vector>

namespace ui {

// Who moves the check mark of a checkable item: the desktop's menu as the user chooses it, or
// only the Click handler (a choice then leaves the mark as it was until the handler sets it).
enum class CheckMarks { FollowChoice, SetByHandler };

class MenuArray : public QObject {
    Q_OBJECT
public:
    // The items go into menu, which stays owned by its parent.
    explicit MenuArray(QMenu *menu, CheckMarks marks = CheckMarks::FollowChoice);

    // Appends an item; "-" makes a separator. Returns its index.
    int addItem(const QString &caption, const QKeySequence &shortcut = QKeySequence());
    // Appends an item that opens a submenu.
    int addSubmenu(const QString &caption, QMenu *submenu);
    int count() const { return static_cast<int>(items_.size()); }
    QAction *item(int index) const { return items_.at(static_cast<size_t>(index)); }
    QMenu *menu() const { return menu_; }

    std::function<void(int index)> Click;
    void click(int index); // as the user's choice of the item

private:
    QMenu *menu_;
    CheckMarks marks_;
    std::vector<QAction *> items_;
};

} // namespace ui
