// Stand-ins for the programs that show the settings dialog: a webcam with a device list, a
// web server that listens again whenever its port is set (as the real one does), and a baby
// monitor whose capture window connects the drivers the capture library lists. Each notes
// what the dialog asked of it.
#pragma once

#include "common/settingsdialog/SettingsHost.h"

#include <QStringList>
#include <vector>

namespace settingsdialog_tests {

struct Device {
    QString system;
    QString id;
    QString description;
};

class TestEngine : public settingsdialog::EngineHost {
public:
    std::vector<Device> devices;
    QString connected; // DeviceKey of the connected device
    bool connectSucceeds = true;
    std::vector<int> previewRates;
    QStringList calls;

    int AvailableDevices() override { return static_cast<int>(devices.size()); }
    QString GetDeviceSystem(int index) override { return devices.at(size_t(index)).system; }
    QString GetDeviceID(int index) override { return devices.at(size_t(index)).id; }
    QString GetDeviceDescription(int index) override {
        return devices.at(size_t(index)).description;
    }
    bool HasVideoSourceDialog() override { return true; }
    bool HasVideoDisplayDialog() override { return false; }
    bool HasVideoFormatDialog() override { return true; }
    bool OverlaySupported() override { return false; }
    QString ConnectedDevice() override { return connected; }
    void ConnectDriver(const QString &system, const QString &id) override;
    void DisconnectDriver() override;
    void Preview() override { calls << QStringLiteral("Preview"); }
    void Overlay() override { calls << QStringLiteral("Overlay"); }
    void setPreviewRate(int framesPerSecond) override { previewRates.push_back(framesPerSecond); }
    void VideoSourceDialog() override { calls << QStringLiteral("VideoSourceDialog"); }
    void VideoDisplayDialog() override { calls << QStringLiteral("VideoDisplayDialog"); }
    void VideoFormatDialog() override { calls << QStringLiteral("VideoFormatDialog"); }
    void RedrawMainWindow() override { calls << QStringLiteral("Redraw"); }
};

class TestWebServer : public settingsdialog::WebServerHost {
public:
    bool online = true;
    int port = 8080;
    QString path = QStringLiteral("/srv/www");
    QString defaultPage = QStringLiteral("index.html");
    std::vector<int> portsSet;

    bool Online() override { return online; }
    void setOnline(bool on) override { online = on; }
    int Port() override { return port; }
    // Like the web server: a new port takes it offline and online again.
    void setPort(int value) override {
        port = value;
        portsSet.push_back(value);
        online = true;
    }
    QString Path() override { return path; }
    void setPath(const QString &folder) override { path = folder; }
    QString DefaultPage() override { return defaultPage; }
    void setDefaultPage(const QString &page) override { defaultPage = page; }
    QString LocalIp() override { return QStringLiteral("127.0.0.1"); }
};

class TestCaptureWindow : public settingsdialog::CaptureWindowHost {
public:
    explicit TestCaptureWindow(QString application)
        : application_(std::move(application)) {}
    int connectedDriver = -1;
    bool overlay = false;
    int resizes = 0;
    QStringList calls;

    // As the monitor's Init_Video stores the index it connected.
    void Init_Video(int driverIndex) override;
    void Resize_Video() override { ++resizes; }
    void setUseOverlay(bool on) override { overlay = on; }
    void CapDriverDisconnect() override { connectedDriver = -1; }
    void CapDlgVideoSource() override { calls << QStringLiteral("source"); }
    void CapDlgVideoDisplay() override { calls << QStringLiteral("display"); }
    void CapDlgVideoFormat() override { calls << QStringLiteral("format"); }

private:
    QString application_;
};

class TestModem : public settingsdialog::ModemHost {
public:
    int reopened = 0;
    void InitializeComm() override { ++reopened; }
};

class TestFrames : public settingsdialog::PreviewSource {
public:
    QImage frame = sampleFrame();
    QDateTime now = QDateTime(QDate(2004, 3, 14), QTime(18, 5, 9));
    int framesTaken = 0;

    QImage CurrentFrame() override {
        ++framesTaken;
        return frame;
    }
    QString ExpandTextMacros(const QString &text, const QDateTime &) override { return text; }
    QDateTime Now() override { return now; }

    // A picture with edges and gradients, so the JPEG quality shows in the bytes.
    static QImage sampleFrame();
};

// A settings tree of the test's own, so tests never see each other's keys.
QString freshApplication();

// Every file of the settings store, to show that nothing was written.
QByteArray storeSnapshot();

} // namespace settingsdialog_tests
