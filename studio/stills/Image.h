// The image window: one still in a child window of the studio's main window, with a
// toolbar to open a BMP or JPEG file into it, save what it shows as BMP or JPEG, copy it to
// the clipboard, print it, run the pixel effects (ImageEffects.h) from a drop-down menu and
// go back to the picture it was given. The capture core makes the default instance for
// single-image captures and new instances for snapshots, puts the still into MasterImage
// and ResetPicture, and shows it. On every activation it fits its size around the picture, as
// far as the main window's client area in sight holds it, its status line always in sight.
#pragma once

#include "common/dibsection/cDIBSection.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "studio/window/ChildForm.h"

#include <cstdint>
#include <functional>

class PictureBox;
class QPrinter;

namespace studio {

class Image : public ChildForm, public ui::DefaultInstance<Image> {
    Q_OBJECT
public:
    Image();
    ~Image() override;

    // Places the window in the main window's client area, still hidden.
    void Form_Load();
    // Shows the window (not modal) and makes it the active child.
    void Show();

    ui::ImageList ImageList1;
    ui::Toolbar *Mastertoolbar;
    PictureBox *ResetPicture; // hidden: the picture "Reset Image" returns to
    PictureBox *MasterImage;
    ui::StatusBar *MasterStatus; // one panel: a message too long for a line takes more
    ui::CommonDialog DialogBox;

    void ProgressMessage(const QString &text);
    QString progressText() const;

    // Handlers.
    void Form_Activate() override;
    void Mastertoolbar_ButtonClick(ui::ToolbarButton &button);
    void Mastertoolbar_ButtonMenuClick(ui::ButtonMenu &entry);

    // The effects work on the displayed image through the work images that the effects menu
    // makes around each of them.
    void Grayscaling();
    void FlipHorizontal(); // mirrors top and bottom
    void FlipVertical();   // mirrors left and right
    void Rotate(std::int16_t angleDegrees);
    void Inverting();
    void Softening();
    void Lighting();
    void Sharpening();
    void Solarizing();
    void Embossing();
    void Diffusing();

    // Prints the displayed image at the top left of one page; false when the printer could
    // not be started.
    bool PrintImage(QPrinter &printer);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void layOutControls();
    int statusLineHeight() const;
    void OpenImageFile();
    void SaveImageFile();
    void PrintOnDefaultPrinter();
    void PutOnClipboard();
    void ResetImage();
    void CreateWorkImages();
    void ReleaseWorkImages();
    using Effect = std::function<void(const cDIBSection &, cDIBSection &)>;
    void runEffect(bool yieldFirst, const Effect &effect);

    cDIBSection source_; // the effects' input: a copy of the displayed image
    cDIBSection target_; // the effects' output, black to start with
};

} // namespace studio
