// The studio's main window: the frame every other studio window opens inside, with the
// menus, the main toolbar, the cool bar of device, operation and capture panels, the status
// bar and the four timers (status pump, status reset, motion detector, interval trigger).
// The capture core and the still-image side read and set its controls directly, by name and
// by key; its only public operations are AllControls and ClearAVIBuilder.
// The capture panels are widgets of their own (MovieSettingsPanel ...); this class places
// them, wires their handlers and names their controls for the rest of the studio.
#pragma once

#include "controls/joystick/Joystick.h"
#include "controls/update/Update.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/CoolBar.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Toolbar.h"
#include "studio/window/AviBuilderPanel.h"
#include "studio/window/CaptureStatusPanel.h"
#include "studio/window/ImageSettingsPanel.h"
#include "studio/window/MasterMenus.h"
#include "studio/window/MovieSettingsPanel.h"
#include "studio/window/MultipleImageSettingsPanel.h"

#include <QGroupBox>
#include <QMainWindow>
#include <QMdiArea>
#include <memory>

namespace studio {

// How a close started: the user's close box or system menu asks first; code and the end of
// the session close without a question.
enum class CloseMode { User, Code, SessionEnd };

class Master : public QMainWindow, public ui::DefaultInstance<Master> {
    Q_OBJECT
public:
    Master();
    ~Master() override;

    void Form_Load();
    void AllControls(bool enabled);
    void ClearAVIBuilder();
    // The stamp-colour swatches of both image panels show the three stamp colours.
    void paintSwatches();
    // Closes the window; only a close by the user asks first. False when the close was
    // refused.
    bool unloadBy(CloseMode mode);
    // Unloading the default instance from code asks no question.
    static bool unload() { return !loaded() || instance().unloadBy(CloseMode::Code); }

    // The maker's web site, shown in the status bar while nothing is captured.
    static const QString MakerWebSite;

    ui::ImageList Icons24x22;
    QMdiArea *ClientArea;
    QWidget *LeftPanel;
    ui::Toolbar *MainToolbar;
    ui::CoolBar *MasterBar;
    ui::Toolbar *DeviceToolbar;
    QGroupBox *pr_space;
    ui::ComboBox *previewrate;
    ui::Toolbar *OperationBar;
    CaptureStatusPanel *StatusPanel;
    MovieSettingsPanel *MoviePanel;
    ImageSettingsPanel *ImagePanel;
    MultipleImageSettingsPanel *MultipleImagePanel;
    AviBuilderPanel *AVIBuilderToolbar;
    ui::StatusBar *MasterStatus;
    ui::Timer *MasterTimer;
    ui::Timer *MasterTimer2;
    ui::Timer *MotionTimer;
    ui::Timer *MultipleImageTimer;
    ui::CommonDialog MasterDialog;
    // The joystick trigger. Its stored properties are the form's own (Joystick1Properties),
    // handed to it at load, so it polls the first joystick every 100 ms with events on.
    Joystick *Joystick1;
    static const PropertyBag Joystick1Properties;
    // The update check of the Help menu; a verified installer that started closes the studio.
    Update *AutoUpdate;
    std::unique_ptr<MasterMenus> Menus;

    // The controls of the panels, by the names the rest of the studio uses.
    ui::Label *StatusTime, *DroppedString, *StatusString;
    ui::Toolbar *MovieToolbar, *ImageToolbar, *MultipleImageToolbar, *MultipleImageToolbar2,
        *TriggerType;
    ui::UpDown *MovieFrameRateControl, *MovieHoursControl, *MovieMinutesControl,
        *MovieSecondsControl;
    ui::Label *MovieFrameRateDisplay;
    ui::CheckBox *MovieDisableLimit;
    ui::ComboBox *AudioChannels, *AudioBits, *AudioRate;
    ui::ComboBox *ImageTimePosition, *ImageDatePosition, *ImageTextPosition;
    QLineEdit *ImageText, *MultipleImageText;
    ui::ComboBox *MultipleImageMode, *MultipleImageFrameRate, *MultipleImageTimePosition,
        *MultipleImageDatePosition, *MultipleImageTextPosition;
    ui::UpDown *MultipleImageHoursControl, *MultipleImageMinutesControl,
        *MultipleImageSecondsControl;
    ui::Label *MotionLabel;
    QPushButton *Shooter;
    ui::ListBox *lstDIBList;
    ui::ComboBox *AVIBuildFPS;
    ui::MenuArray *FileMenu, *EditMenu, *ViewMenu, *VideoMenu, *AudioMenu, *SampleRateMenu,
        *WindowMenu, *HelpMenu, *Img_Effects;

    // Handlers, one control and one event each.
    void MainToolbar_ButtonClick(ui::ToolbarButton &button);
    void DeviceToolbar_ButtonClick(ui::ToolbarButton &button);
    void DeviceToolbar_ButtonMenuClick(ui::ButtonMenu &entry);
    void OperationBar_ButtonClick(ui::ToolbarButton &button);
    void MovieToolbar_ButtonClick(ui::ToolbarButton &button);
    void ImageToolbar_ButtonClick(ui::ToolbarButton &button);
    void MultipleImageToolbar_ButtonClick(ui::ToolbarButton &button);
    void MasterStatus_PanelClick(ui::StatusPanel &panel);
    void previewrate_Click();
    void MultipleImageToolbar2_ButtonClick(ui::ToolbarButton &button);
    void AudioChannels_Click();
    void AudioBits_Click();
    void AudioRate_Click();
    void SampleRateMenu_Click(int index);
    void Img_Effects_Click(int index);
    void MasterTimer_Timer();
    void MasterTimer2_Timer();
    void MotionTimer_Timer();
    void MultipleImageTimer_Timer();
    void Shooter_Click();
    void Joystick1_Refresh(int joystick, int x, int y, int button);
    void FileMenu_Click(int index);
    void EditMenu_Click(int index);
    void ViewMenu_Click(int index);
    void VideoMenu_Click(int index);
    void AudioMenu_Click(int index);
    void WindowMenu_Click(int index);
    void HelpMenu_Click(int index);
    void AutoUpdate_ExitApplication();
    void Form_Resize();
    void MasterBar_Change();
    void CheckForUpdate();
    // F1: the studio's help file.
    void ShowHelp();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMainToolbar();
    void buildDeviceToolbar();
    void buildOperationBar();
    void buildCoolBar();
    void buildStatusBar();
    void buildTimers();
    void placeStatusPanel();
    void nameControls();
    void wireHandlers();
    void fillLists();
    QString captureMode() const;
    void openMovieFile();
    void fullScreenCommand();
    bool QueryUnload(CloseMode mode);
    void updateDiskPanels();
    void arrangeChildren(Qt::Orientation orientation);
    void cascadeChildren();

    // Calls into the capture window and the studio's other windows.
    bool captureRunning() const;
    bool videoScreenIsVfw() const;
    void UnloadVideoScreen();
    void VideoScreenCommand(const QString &command);
    void OpenMovieViewer(const QString &fileName, const QString &fileTitle);
    void OpenCaptureFile();
    void SaveCaptureFile();
    void ShowCodecList();
    void ShowWhatCodec();
    void ShowPreferences();
    void ShowOtherInfo();
    void ShowAboutWindow();
    void ShowAutostart();
    void ShowNetConfig();
    void ShowVideoSettings();
    void ShowVideoInfo();
    void PickStampColor(const QString &buttonKey);
    void ChooseMultipleImageFilename();
    void OpenImageWindow(const QString &fileName, const QString &fileTitle);
    void StartVolumeControl(const char *commandKey);
    void listChildWindows();
    bool refuseWithoutDevice();

    CloseMode closeMode_ = CloseMode::User;
    bool joystickReleased_ = false;
};

} // namespace studio
