// The tray menu of the webcam program and the baby monitor: a form that is never shown and
// carries the pop-up menu of the notification-area icon, "About..." and "Exit". What the two
// items do is the program's: its own about box and its own UnloadAllForms (TrayMenuActions).
#pragma once

#include "platform/ui/DefaultInstance.h"

#include <QWidget>
#include <functional>

class QMenu;

namespace ui {
class MenuArray;
}

namespace smallwindows {

struct TrayMenuActions {
    std::function<void()> ShowAbout;      // the program's about box, modally
    std::function<void()> UnloadAllForms; // ends the program
};

class frmMenu : public QWidget, public ui::DefaultInstance<frmMenu> {
    Q_OBJECT
public:
    // Items of Mmenu.
    enum Item : int { About = 0, Separator = 1, Exit = 2 };

    static void Configure(const TrayMenuActions &actions);

    frmMenu();
    explicit frmMenu(TrayMenuActions actions, QWidget *parent = nullptr);

    QMenu *MasterMenu;
    ui::MenuArray *Mmenu;

    void Mmenu_Click(int index);

private:
    TrayMenuActions actions_;
};

} // namespace smallwindows
