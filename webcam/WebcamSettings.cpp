#include "webcam/WebcamSettings.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/basic/RuntimeError.h"
#include "webcam/webserver/WebServer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace webcam {

QString ProgramTitle() {
    return QStringLiteral("Velstro Webcam");
}

QString ReadWebcamSetting(const QString &section, const QString &key, const QString &defaultValue) {
    return programsettings::ReadSetting(WebcamApplication, section, key, defaultValue);
}

void WriteWebcamSetting(const QString &section, const QString &key, const QString &value) {
    basic::resumeNext(
        [&] { programsettings::WriteSetting(WebcamApplication, section, key, value); });
}

double WebcamNumber(const QString &section, const QString &key, const QString &defaultValue) {
    return programsettings::LeadingNumber(ReadWebcamSetting(section, key, defaultValue));
}

bool WebcamSwitch(const QString &section, const QString &key, const QString &defaultValue) {
    return WebcamNumber(section, key, defaultValue) == 1;
}

int WebPortSetting() {
    const double port = WebcamNumber(QStringLiteral("WWW"), QStringLiteral("Port"),
                                     QString::number(webserver::DefaultWebPort));
    if (std::isnan(port)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp<double>(port, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max())));
}

bool IsPortNumber(int port) {
    return port >= 0 && port <= 65535;
}

bool FirstRunPending() {
    return ReadWebcamSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"),
                             QStringLiteral("YES")) == QStringLiteral("YES");
}

QString WebRootSetting(const QString &startFolder) {
    return ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Path"),
                             startFolder + QStringLiteral("/public_html"));
}

} // namespace webcam
