// What the shared settings dialog acts on in the baby monitor: the main window's capture
// window, the modem link window's port, and the frames and caption macros of the stamp
// preview (taken in memory from the capture window, never through a file or the clipboard).
#pragma once

#include "common/settingsdialog/SettingsHost.h"
#include "monitor/remote/RemoteHost.h"

namespace monitor {

class MonitorHosts : public settingsdialog::CaptureWindowHost,
                     public settingsdialog::ModemHost,
                     public settingsdialog::PreviewSource {
public:
    void Init_Video(int driverIndex) override;
    void Resize_Video() override;
    void setUseOverlay(bool overlay) override;
    void CapDriverDisconnect() override;
    void CapDlgVideoSource() override;
    void CapDlgVideoDisplay() override;
    void CapDlgVideoFormat() override;

    // Reopens the port once the call that may be up has ended.
    void InitializeComm() override;

    QImage CurrentFrame() override;
    QString ExpandTextMacros(const QString &text, const QDateTime &now) override;
    QDateTime Now() override;
};

// The one set of hosts of the program.
MonitorHosts &Hosts();

// What the modem link window takes from the program: its settings, title and revision, the
// main window's test card, the archive folder it serves and the snapshot GETLIVE asks for.
RemoteHost LinkHost();

} // namespace monitor
