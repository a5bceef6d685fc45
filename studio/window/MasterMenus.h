// The main window's menu bar: one item array per drop-down menu, addressed by index with
// separators counted, as the commands of the studio are numbered.
#pragma once

#include "platform/ui/MenuArray.h"

#include <QMenuBar>

namespace studio {

class MasterMenus {
public:
    explicit MasterMenus(QMenuBar *bar);

    // The menu bar's own menus, left to right; item 3 is "Video &Settings", which the capture
    // window pops up over the live picture.
    QList<QMenu *> MainMenu;
    ui::MenuArray *FileMenu;
    ui::MenuArray *EditMenu;
    ui::MenuArray *ViewMenu;
    ui::MenuArray *VideoMenu;
    ui::MenuArray *AudioMenu;
    ui::MenuArray *SampleRateMenu;
    ui::MenuArray *WindowMenu;
    ui::MenuArray *HelpMenu;
    ui::MenuArray *Img_Effects; // hidden in the bar: the multiple-image panel's pop-up
};

} // namespace studio
