// What the settings dialog acts on in the webcam: the main window's capture engine (the
// device list, the device dialogs, preview and overlay), its web server, and the current
// frame with the webcam's own caption macros for the stamp preview. The main window owns
// one and describes itself to the dialog with it.
#pragma once

#include "common/settingsdialog/SettingsHost.h"

namespace webcam {

class Master;

class MasterSettingsHost : public settingsdialog::EngineHost,
                           public settingsdialog::WebServerHost,
                           public settingsdialog::PreviewSource {
public:
    explicit MasterSettingsHost(Master &master)
        : master_(master) {}

    int AvailableDevices() override;
    QString GetDeviceSystem(int index) override;
    QString GetDeviceID(int index) override;
    QString GetDeviceDescription(int index) override;
    bool HasVideoSourceDialog() override;
    bool HasVideoDisplayDialog() override;
    bool HasVideoFormatDialog() override;
    bool OverlaySupported() override;
    QString ConnectedDevice() override;
    void ConnectDriver(const QString &system, const QString &id) override;
    void DisconnectDriver() override;
    void Preview() override;
    void Overlay() override;
    void setPreviewRate(int framesPerSecond) override;
    void VideoSourceDialog() override;
    void VideoDisplayDialog() override;
    void VideoFormatDialog() override;
    void RedrawMainWindow() override;

    bool Online() override;
    bool MeantToListen() override;
    void setOnline(bool online) override;
    int Port() override;
    void setPort(int port) override;
    QString Path() override;
    void setPath(const QString &folder) override;
    QString DefaultPage() override;
    void setDefaultPage(const QString &page) override;
    QString LocalIp() override;

    QImage CurrentFrame() override;
    QString ExpandTextMacros(const QString &text, const QDateTime &now) override;
    QDateTime Now() override;

private:
    Master &master_;
};

} // namespace webcam
