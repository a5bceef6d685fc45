// What the settings dialog shared by the webcam program and the baby monitor needs of the
// program that shows it: the settings tree to edit, whether its texts pass through the
// translation catalog, and the running parts the Device, Web Server and Modem pages act on at
// once. Each program implements the interfaces of its own variant over its main window (the
// webcam over its engine control and web server, the baby monitor over its capture window
// and modem link) and hands them in through a SettingsDialogSetup.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace settingsdialog {

// The webcam's capture engine and main window, by the engine members the Device page uses.
class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual int AvailableDevices() = 0;
    virtual QString GetDeviceSystem(int index) = 0;
    virtual QString GetDeviceID(int index) = 0;
    virtual QString GetDeviceDescription(int index) = 0;
    virtual bool HasVideoSourceDialog() = 0;
    virtual bool HasVideoDisplayDialog() = 0;
    virtual bool HasVideoFormatDialog() = 0;
    virtual bool OverlaySupported() = 0;
    // The DeviceKey ("VFW0") of the device connected at this moment; empty when none is, a
    // failed connection included.
    virtual QString ConnectedDevice() = 0;
    virtual void ConnectDriver(const QString &system, const QString &id) = 0;
    virtual void DisconnectDriver() = 0;
    virtual void Preview() = 0;
    virtual void Overlay() = 0;
    virtual void setPreviewRate(int framesPerSecond) = 0;
    virtual void VideoSourceDialog() = 0;
    virtual void VideoDisplayDialog() = 0;
    virtual void VideoFormatDialog() = 0;
    // Switches the main window's automatic redraw back on after a device command.
    virtual void RedrawMainWindow() = 0;
};

// The webcam's web server.
class WebServerHost {
public:
    virtual ~WebServerHost() = default;
    virtual bool Online() = 0;
    // Listening, or meant to and failing (its port taken, say): not switched off by the user.
    virtual bool MeantToListen() { return Online(); }
    virtual void setOnline(bool online) = 0;
    virtual int Port() = 0;
    // Setting the port takes the server offline and online again.
    virtual void setPort(int port) = 0;
    virtual QString Path() = 0;
    virtual void setPath(const QString &folder) = 0;
    virtual QString DefaultPage() = 0;
    virtual void setDefaultPage(const QString &page) = 0;
    virtual QString LocalIp() = 0;
};

// The baby monitor's main window and its capture window.
class CaptureWindowHost {
public:
    virtual ~CaptureWindowHost() = default;
    // Connects the driver of that index (disconnecting the current one), stores VFW/INDEX and
    // sets the Device page's button states.
    virtual void Init_Video(int driverIndex) = 0;
    // Refits the main window to the picture and applies preview or overlay and PREF/PFR.
    virtual void Resize_Video() = 0;
    virtual void setUseOverlay(bool overlay) = 0;
    virtual void CapDriverDisconnect() = 0;
    virtual void CapDlgVideoSource() = 0;
    virtual void CapDlgVideoDisplay() = 0;
    virtual void CapDlgVideoFormat() = 0;
};

// The baby monitor's modem link window.
class ModemHost {
public:
    virtual ~ModemHost() = default;
    // Closes the serial port and opens it again with the stored MODEM settings.
    virtual void InitializeComm() = 0;
};

// What the stamp preview shows: the current frame, and the program's own caption macros.
class PreviewSource {
public:
    virtual ~PreviewSource() = default;
    // The current frame (the test picture when nothing is connected); a null image when
    // there is none.
    virtual QImage CurrentFrame() = 0;
    virtual QString ExpandTextMacros(const QString &text, const QDateTime &now) = 0;
    virtual QDateTime Now() { return QDateTime::currentDateTime(); }
};

enum class DialogVariant { Webcam, Monitor };
enum class TextTranslation { Translated, AsTheyStand };

struct SettingsDialogSetup {
    DialogVariant Variant = DialogVariant::Webcam;
    // The settings tree: "VELSTRO" in the webcam program, "Nidora" in the baby monitor.
    QString Application;
    TextTranslation Texts = TextTranslation::AsTheyStand;
    PreviewSource *Preview = nullptr;
    // The webcam's.
    EngineHost *Engine = nullptr;
    WebServerHost *WebServer = nullptr;
    // The baby monitor's.
    CaptureWindowHost *CaptureWindow = nullptr;
    ModemHost *Modem = nullptr;

    // A text as this program shows it: through the catalog in the webcam, as it stands in
    // the baby monitor.
    QString shown(const QString &text) const;
    bool isWebcam() const { return Variant == DialogVariant::Webcam; }
};

SettingsDialogSetup WebcamSetup(const QString &application, EngineHost &engine,
                                WebServerHost &webServer, PreviewSource &preview);
SettingsDialogSetup MonitorSetup(const QString &application, CaptureWindowHost &captureWindow,
                                 ModemHost &modem, PreviewSource &preview);

} // namespace settingsdialog
