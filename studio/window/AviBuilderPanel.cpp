/*
 * Lays out the AVI builder band and passes its clicks on to the builder's commands. Toolbar
 * buttons are told apart by key, and the drop-down entry under "add" takes a whole folder instead
 * of chosen files. The panel keeps no list state of its own: BuilderState is not a member, and the
 * constructor resets it along with the buttons. The main window fills the frame rates, 1 to 30
 * with index 10 chosen, which is 11 FPS.
 */
#include "studio/window/AviBuilderPanel.h"

#include "studio/movies/Video.h"

#include <QGridLayout>
#include <QLabel>

namespace studio {

AviBuilderPanel::AviBuilderPanel(const ui::ImageList *images, QWidget *parent)
    : QWidget(parent)
    , lstDIBList(new ui::ListBox(this))
    , AviBuilderCursors(new ui::Toolbar(this))
    , AVIBuildFPS(new ui::ComboBox(this, ui::ComboStyle::DropDownCombo))
    , BuildAVI(new QPushButton(QStringLiteral("Build AVI..."), this)) {
    AviBuilderCursors->setImageList(images);
    AviBuilderCursors->addButton(QStringLiteral("add"), QString(), ui::ButtonStyle::DropDown)
        .setToolTipText(QStringLiteral("Add"));
    AviBuilderCursors->button(QStringLiteral("add"))
        .addMenu(QStringLiteral("Group Selection"), QStringLiteral("group"));
    // The tooltip is the key with its first letter raised, so "delete" shows "Delete". The keys
    // must match those AviBuilderCursors_ButtonClick compares.
    for (const char *key : {"delete", "up", "down", "clear"})
        AviBuilderCursors->addButton(QString::fromLatin1(key))
            .setToolTipText(
                QString::fromLatin1(key).replace(0, 1, QChar::fromLatin1(key[0]).toUpper()));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(lstDIBList, 0, 0, 3, 1);
    grid->addWidget(AviBuilderCursors, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Frame Rate:"), this), 1, 1);
    grid->addWidget(AVIBuildFPS, 1, 2);
    grid->addWidget(BuildAVI, 2, 1, 1, 2);
    // Spare width goes to the list; the tools keep their own size.
    grid->setColumnStretch(0, 1);

    AviBuilderCursors->ButtonClick = [this](ui::ToolbarButton &b) {
        AviBuilderCursors_ButtonClick(b);
    };
    AviBuilderCursors->ButtonMenuClick = [this](ui::ButtonMenu &m) {
        AviBuilderCursors_ButtonMenuClick(m);
    };
    connect(BuildAVI, &QPushButton::clicked, this, [this] { BuildAVI_Click(); });
    lstDIBList->Click = [this] { lstDIBList_Click(); };
    // An empty list: only adding is possible, and no format is fixed yet.
    BuilderState = {};
    // Buttons are looked up by key, so this has to come after they were added.
    for (const char *key : {"delete", "up", "down", "clear"})
        AviBuilderCursors->button(QString::fromLatin1(key)).setEnabled(false);
    BuildAVI->setEnabled(false);
}

// A key that matches none of these does nothing.
void AviBuilderPanel::AviBuilderCursors_ButtonClick(ui::ToolbarButton &button) {
    const QString &key = button.Key();
    if (key == QLatin1String("clear"))
        ClearBitmapList();
    else if (key == QLatin1String("add"))
        AddBitmapFiles();
    else if (key == QLatin1String("delete"))
        DeleteSelectedBitmap();
    else if (key == QLatin1String("up"))
        MoveSelectedBitmap(MoveDirection::Up);
    else if (key == QLatin1String("down"))
        MoveSelectedBitmap(MoveDirection::Down);
}

void AviBuilderPanel::AviBuilderCursors_ButtonMenuClick(ui::ButtonMenu &menu) {
    if (menu.Key == QLatin1String("group")) AddBitmapsFromFolder();
}

void AviBuilderPanel::BuildAVI_Click() {
    BuildAviFromBitmaps();
}

void AviBuilderPanel::lstDIBList_Click() {
    ShowSelectedBitmap();
}

} // namespace studio
