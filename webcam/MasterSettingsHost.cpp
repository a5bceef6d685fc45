/*
 * Passes the settings dialog's calls on to the main window and keeps no state beyond the reference
 * to it. Device queries and dialogs go straight to the engine, while connecting, disconnecting and
 * the connected key go through the window, which keeps its own record of the device. The web
 * server's switch and port have two targets: the held values while a first run awaits
 * confirmation, the live server after that. Path and default page bypass the hold and act at once.
 */
#include "webcam/MasterSettingsHost.h"

#include "common/imagestamp/ImageStamp.h"
#include "common/schedule/UpdateTime.h"
#include "webcam/Master.h"
#include "webcam/WebcamSettings.h"
#include "webcam/webserver/WebServer.h"

namespace webcam {

int MasterSettingsHost::AvailableDevices() {
    return master_.Mira->AvailableDevices();
}
QString MasterSettingsHost::GetDeviceSystem(int index) {
    return master_.Mira->GetDeviceSystem(index);
}
QString MasterSettingsHost::GetDeviceID(int index) {
    return master_.Mira->GetDeviceID(index);
}
QString MasterSettingsHost::GetDeviceDescription(int index) {
    return master_.Mira->GetDeviceDescription(index);
}
bool MasterSettingsHost::HasVideoSourceDialog() {
    return master_.Mira->HasVideoSourceDialog();
}
bool MasterSettingsHost::HasVideoDisplayDialog() {
    return master_.Mira->HasVideoDisplayDialog();
}
bool MasterSettingsHost::HasVideoFormatDialog() {
    return master_.Mira->HasVideoFormatDialog();
}
bool MasterSettingsHost::OverlaySupported() {
    return master_.Mira->OverlaySupported();
}
// The key of the device connected right now, empty while there is none; the window's own
// ConnectedDevice member keeps the last one instead.
QString MasterSettingsHost::ConnectedDevice() {
    return master_.DeviceConnectedNow();
}
void MasterSettingsHost::ConnectDriver(const QString &system, const QString &id) {
    master_.ConnectDevice(system, id);
}
void MasterSettingsHost::DisconnectDriver() {
    master_.DisconnectDevice();
}
void MasterSettingsHost::Preview() {
    master_.Mira->Preview();
}
void MasterSettingsHost::Overlay() {
    master_.Mira->Overlay();
}
void MasterSettingsHost::setPreviewRate(int framesPerSecond) {
    master_.Mira->setPreviewRate(framesPerSecond);
}
void MasterSettingsHost::VideoSourceDialog() {
    master_.Mira->VideoSourceDialog();
}
void MasterSettingsHost::VideoDisplayDialog() {
    master_.Mira->VideoDisplayDialog();
}
void MasterSettingsHost::VideoFormatDialog() {
    master_.Mira->VideoFormatDialog();
}
void MasterSettingsHost::RedrawMainWindow() {
    master_.update();
}

bool MasterSettingsHost::Online() {
    if (const Master::HeldWebServer *held = master_.heldWebServer()) return held->online;
    return master_.www->Online();
}
// Differs from Online() only once nothing is held: a server that should listen but fails to still
// counts here.
bool MasterSettingsHost::MeantToListen() {
    if (const Master::HeldWebServer *held = master_.heldWebServer()) return held->online;
    return master_.WebServerMeantToListen();
}
// While held, only the stored switch changes and no socket is touched. Otherwise the server is
// switched first, because WebServerSwitched judges a standing failure by the state the server is
// then in.
void MasterSettingsHost::setOnline(bool online) {
    if (Master::HeldWebServer *held = master_.heldWebServer()) {
        held->online = online;
        return;
    }
    master_.www->setOnline(online);
    master_.WebServerSwitched(online ? Master::WebServerIntent::Listen
                                     : Master::WebServerIntent::StayOffline);
}
int MasterSettingsHost::Port() {
    if (const Master::HeldWebServer *held = master_.heldWebServer()) return held->port;
    return master_.www->Port();
}
void MasterSettingsHost::setPort(int port) {
    if (Master::HeldWebServer *held = master_.heldWebServer()) {
        held->port = port;
        return;
    }
    master_.www->setPort(port);
    master_.WebServerSwitched(Master::WebServerIntent::Listen);
}
QString MasterSettingsHost::Path() {
    return master_.www->Path();
}
void MasterSettingsHost::setPath(const QString &folder) {
    master_.setWebRoot(folder);
}
QString MasterSettingsHost::DefaultPage() {
    return master_.www->DefaultPage();
}
void MasterSettingsHost::setDefaultPage(const QString &page) {
    master_.www->setDefaultPage(page);
}
QString MasterSettingsHost::LocalIp() {
    return master_.www->LocalIp();
}

QImage MasterSettingsHost::CurrentFrame() {
    return master_.CurrentFrame();
}

// The next update is worked out from the moment passed in, not from the window's clock, so the
// time macros and the next-update text in one preview agree.
QString MasterSettingsHost::ExpandTextMacros(const QString &text, const QDateTime &now) {
    const QString nextText =
        schedule::UpdateTimeText(schedule::NextUpdateTime(WebcamApplication, now), 2);
    return imagestamp::ExpandStampMacros(text, QLatin1Char('%'), imagestamp::MacroCase::Exact, now,
                                         nextText);
}

// Reads the window's replaceable clock, the one the schedule and stamps use, rather than the
// system time directly.
QDateTime MasterSettingsHost::Now() {
    return master_.now();
}

} // namespace webcam
