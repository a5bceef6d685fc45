// The preview window: the one window that shows what a running studio operation has just
// produced or read (the latest shot of a multiple-image series, the AVI builder's bitmaps,
// frames taken out of a movie). A child window of the main window with one picture box; its
// users set the picture and the caption. It fits its size around the picture whenever it
// becomes the active child.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "studio/window/ChildForm.h"

class PictureBox;

namespace studio {

class MultiImage : public ChildForm, public ui::DefaultInstance<MultiImage> {
    Q_OBJECT
public:
    MultiImage();
    ~MultiImage() override;

    // Touching the window loads it, and as a child window it then shows itself.
    void Form_Load();
    void Show();

    PictureBox *MasterImage;

    void Form_Activate() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace studio
