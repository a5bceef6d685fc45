// The setup window: hidden for the whole run, it carries the tray icon and its menu (the
// program's whole interface), the grab target AuxPic and the frame timer Shoot, and is the
// settings dialog "Setup..." shows: file, capture mode, frame rate and an optional target
// size, applied and stored when confirmed. On a desktop without a notification area the
// window stays shown instead, with the tray menu in its menu bar.
#pragma once

#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MenuArray.h"
#include "screencap/WindowsAPI.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

class PictureBox;
class QMenuBar;
class SystemTray;

namespace screencap {

// The items of the tray menu by index.
enum TrayMenuItem : int {
    RecordItem = 0,
    SnapshotItem = 2,
    SaveAsItem = 4,
    CopyToClipboardItem = 5,
    SetupItem = 7,
    AboutItem = 9,
    ExitItem = 11,
};

// The field's path for a capture mode: its extension replaced by the mode's (".avi", ".jpg",
// ".bmp"), or the mode's added when the file name has none; the rest kept as typed.
QString pathForMode(const QString &path, int mode);
// Milliseconds between frames for the rate list's index (index + 1 frames a second).
int intervalForRateIndex(int index);

class SetupForm : public QWidget, public ui::DefaultInstance<SetupForm> {
    Q_OBJECT
public:
    SetupForm();
    void Form_Load();
    void Form_Activate();

    QLabel *Logo;
    QLabel *Filename;
    QLineEdit *FilenameField;
    QPushButton *BrowseButton;
    QLabel *CaptureModeCaption;
    ui::ComboBox *FileFormatMode;
    QLabel *FrameRateCaption;
    ui::ComboBox *FrameRateList;
    ui::CheckBox *StrechImage;
    ui::ComboBox *FormatCombo;
    QPushButton *OKButton;
    QPushButton *Cancelbutton;
    std::unique_ptr<ui::CommonDialog> Dialog;
    ::SystemTray *SystemTray;
    ui::ImageList SystemTrayIcons;
    QMenu *TrayMenu;
    ui::MenuArray *Menu;
    QMenuBar *MenuBar; // the tray menu where there is no notification area
    PictureBox *AuxPic;
    QTimer *Shoot;

    int ChosenInterval = 100;

    // Grabs the desktop into AuxPic at the target size, once our own windows have left it
    // (other events run meanwhile); false when there is no desktop.
    bool TakeSnapshot(GrabPixels pixels = GrabPixels::Bgr24);
    // The grab alone, at once: no event runs in between.
    bool grabIntoAuxPic(GrabPixels pixels);
    void ScreenOnClipboard();

    // A picture of SystemTrayIcons as the tray shows it.
    QPixmap trayPicture(const QString &key) const;
    // Tray picture, first item's caption and the enabled items of each state.
    void showRecordingState(bool recording);
    // The tray tip names the file a recording that stopped went to.
    void showRecordedFile(const QString &path);
    // Unloads the window, which ends the program ("Exit", the end of the session).
    void exitProgram();

    // Handlers, public so the menu and the tests reach them alike.
    void FileFormatMode_Click();
    void FrameRateList_Click();
    void StrechImage_Click();
    void BrowseButton_Click();
    void OKButton_Click();
    void Cancelbutton_Click();
    void Menu_Click(int index);
    void SystemTray_MouseDown(int button);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void fillMenu();
    void SaveAs();
    bool carriesMenu() const; // no notification area: this window is the interface
    void hideUnlessMain();

    bool exiting_ = false;
};

} // namespace screencap
