// The AVI builder band of the main window: the list of bitmaps, its tools, the frame rate
// and the build button. Its handlers run the AVI builder's commands (Video.h).
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Toolbar.h"

#include <QPushButton>
#include <QWidget>

namespace studio {

class AviBuilderPanel : public QWidget {
    Q_OBJECT
public:
    explicit AviBuilderPanel(const ui::ImageList *images, QWidget *parent = nullptr);

    ui::ListBox *lstDIBList;
    ui::Toolbar *AviBuilderCursors;
    ui::ComboBox *AVIBuildFPS;
    QPushButton *BuildAVI;

private:
    void AviBuilderCursors_ButtonClick(ui::ToolbarButton &button);
    void AviBuilderCursors_ButtonMenuClick(ui::ButtonMenu &menu);
    void BuildAVI_Click();
    void lstDIBList_Click();
};

} // namespace studio
