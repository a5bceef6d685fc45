/*
 * Passes requests from the shared settings dialog and the modem link window on to the main window,
 * the link window and the settings store. No window is remembered here: each call looks it up
 * again through instance(), so it acts on the capture window of that moment. Hosts() hands out one
 * object for the whole run, while LinkHost() builds a new set of callbacks on each call.
 */
#include "monitor/MonitorHosts.h"

#include "common/msvideo/MSVIDEO.h"
#include "monitor/MainModule.h"
#include "monitor/Master.h"
#include "monitor/MonitorSettings.h"
#include "monitor/SnapshotText.h"
#include "monitor/remote/Remote.h"
#include "platform/capture/CaptureApi.h"

#include <QDir>

namespace monitor {

MonitorHosts &Hosts() {
    static MonitorHosts hosts;
    return hosts;
}

void MonitorHosts::Init_Video(int driverIndex) {
    // Master takes the index by reference, so it gets a copy to write to; a changed index goes no
    // further.
    std::int32_t index = driverIndex;
    Master::instance().Init_Video(index);
}

void MonitorHosts::Resize_Video() {
    Master::instance().Resize_Video();
}

void MonitorHosts::setUseOverlay(bool overlay) {
    UseOverlay = overlay;
}

void MonitorHosts::CapDriverDisconnect() {
    Master::instance().DisconnectDriver();
}

void MonitorHosts::CapDlgVideoSource() {
    msvideo::CapDlgVideoSource(Master::instance().CaptureWindow());
}

void MonitorHosts::CapDlgVideoDisplay() {
    msvideo::CapDlgVideoDisplay(Master::instance().CaptureWindow());
}

void MonitorHosts::CapDlgVideoFormat() {
    msvideo::CapDlgVideoFormat(Master::instance().CaptureWindow());
}

void MonitorHosts::InitializeComm() {
    if (Remote::loaded()) Remote::instance().InitializeComm();
}

QImage MonitorHosts::CurrentFrame() {
    Master &master = Master::instance();
    // No capture window and a capture that yields nothing both end as a null image, which the test
    // card replaces.
    const QImage frame =
        master.CaptureWindow() != 0 ? capture::capCurrentFrame(master.CaptureWindow()) : QImage();
    return frame.isNull() ? master.TestCard() : frame;
}

QString MonitorHosts::ExpandTextMacros(const QString &text, const QDateTime &now) {
    // The namespace is needed: inside the class the bare name finds this member first, which would
    // call itself without end.
    return monitor::ExpandTextMacros(text, now);
}

QDateTime MonitorHosts::Now() {
    return Master::instance().now();
}

RemoteHost LinkHost() {
    // Title, folder and test card are functions, so they are read when the link asks, not when the
    // host is built.
    RemoteHost host;
    host.application = MonitorApplication;
    host.title = [] { return ProgramTitle(); };
    host.revision = [] { return MORVANEL_VERSION_REVISION; };
    host.testCard = [] { return Master::loaded() ? Master::instance().TestCard() : QImage(); };
    host.archiveFolder = [] {
        return ReadMonitorSetting(QStringLiteral("IMAGE"), QStringLiteral("PATH"),
                                  QDir::currentPath());
    };
    host.captureAndSaveImage = [] {
        if (Master::loaded()) Master::instance().CaptureAndSaveImage();
    };
    return host;
}

} // namespace monitor
