// The settings dialog of the webcam program and the baby monitor: six pages on a tab strip
// over the settings tree of the program that shows it. The Device page, the FTP server list
// and the web server's online switch act at once; OK checks the entries, then stores the
// Timer, Image, Web Server or Modem and Preferences values and applies them; Cancel stores
// nothing. The program describes itself once with Configure (its tree, its variant and the
// hosts the pages act on); the baby monitor's capture window may then create the dialog
// hidden, before the settings command shows it.
#pragma once

#include "common/settingsdialog/SettingsHost.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace settingsdialog {

class DevicePage;
class FtpServerEditor;
class ImagePage;
class ModemPage;
class PreferencesPage;
class TimerPage;
class WebServerPage;

class frmAllSettings : public QDialog, public ui::DefaultInstance<frmAllSettings> {
    Q_OBJECT
public:
    // The program's setup, for the default instance.
    static void Configure(const SettingsDialogSetup &setup);

    frmAllSettings();
    explicit frmAllSettings(const SettingsDialogSetup &setup, QWidget *parent = nullptr);

    // Fills every page from the store and the running program.
    void Form_Load();

    QLabel *Image1;
    QTabBar *MasterFolder;
    QStackedWidget *Pages;
    // FolderPix(0) is the empty page no tab shows; 1 to 6 are the tabs' pages.
    std::array<QWidget *, 7> FolderPix{};
    QPushButton *Preview_button;
    QPushButton *OK_Button;
    QPushButton *Cancel_Button;
    ui::ImageList IconBank;

    DevicePage *Device;
    TimerPage *Timer;
    ImagePage *Image;
    FtpServerEditor *FtpServers;
    WebServerPage *WebServer = nullptr; // the webcam's fifth page
    ModemPage *Modem = nullptr;         // the baby monitor's fifth page
    PreferencesPage *Preferences;

    const SettingsDialogSetup &setup() const { return setup_; }

    void MasterFolder_Click(int tab);
    void Preview_button_Click();
    void OK_Button_Click();
    void Cancel_Button_Click();

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What keeps OK from storing anything, told to the user; empty when all is well.
    QString refusedEntry() const;
    void Unload(int result);

    SettingsDialogSetup setup_;
};

} // namespace settingsdialog
