// The webcam's Web Server page of the settings dialog: the web server's listening port, web
// root and default page, switched online and offline at once, and what the live directory is
// told about this webcam. Section "WWW" of the webcam's tree, stored by the dialog's OK,
// which also hands the port, web root and default page to the running server.
#pragma once

#include <QWidget>
#include <array>
#include <optional>

class QLineEdit;
class QPushButton;

namespace ui {
class CheckBox;
class Label;
} // namespace ui

namespace settingsdialog {

class SettingsWriter;
struct SettingsDialogSetup;

class WebServerPage : public QWidget {
    Q_OBJECT
public:
    WebServerPage(const SettingsDialogSetup &setup, QWidget *parent = nullptr);

    QLineEdit *ServerDescription;
    QLineEdit *Publisher;
    ui::CheckBox *PublishMorvanelNet;
    // The live directory's host (WWW/Directory); while it is empty nothing is announced.
    QLineEdit *LiveDirectory;
    QPushButton *EnableServer;
    QLineEdit *StreamPort;
    QPushButton *wwwpath;
    // The web root chosen with wwwpath.
    QString wwwpathTag;
    QLineEdit *wwwIndexPage;
    ui::Label *StreamURL;
    // Labels(1) to Labels(5); index 0 is the Device page's.
    std::array<ui::Label *, 6> Labels{};

    void Load();
    // The port the box holds, when it is one a server can listen on (1 to 65535).
    std::optional<int> listeningPort() const;
    // Stores WWW and hands port, web root and default page to the server. The server keeps
    // listening or not as it was left here: a new port does not switch it on.
    void Store(SettingsWriter &writer) const;

    void EnableServer_Click();
    void wwwpath_Click();
    void StreamURL_Click();

private:
    void showServerState();
    void showPublishCaption();

    const SettingsDialogSetup &setup_;
};

} // namespace settingsdialog
