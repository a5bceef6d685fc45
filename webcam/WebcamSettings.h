// The webcam program's settings tree: application "VELSTRO" (the device section is reached as
// "Velstro", the same tree), read at the moment of use with each site's default and written
// where the user changes something. Every number passes through LeadingNumber.
#pragma once

#include <QString>

namespace webcam {

inline const QString WebcamApplication = QStringLiteral("VELSTRO");
inline const QString DeviceApplication = QStringLiteral("Velstro");

// The program's title: message boxes, the caption's default text, the first-run message.
QString ProgramTitle();

QString ReadWebcamSetting(const QString &section, const QString &key, const QString &defaultValue);
// Goes on when the store refuses the write: the value is simply not kept.
void WriteWebcamSetting(const QString &section, const QString &key, const QString &value);

// A numeric setting read with LeadingNumber.
double WebcamNumber(const QString &section, const QString &key, const QString &defaultValue);
// A flag or switch that is on only when its number is exactly 1.
bool WebcamSwitch(const QString &section, const QString &key, const QString &defaultValue);

// The web server's port from WWW/Port (8080 when missing), rounded and kept within the range
// of an int; a number outside 0 to 65535 is no port, which the server refuses with a message.
int WebPortSetting();
bool IsPortNumber(int port);
// True until the first run's settings have been shown (FT/FIRSTTIME "YES", the default).
bool FirstRunPending();
// WWW/Path, or the start folder followed by "/public_html".
QString WebRootSetting(const QString &startFolder);

} // namespace webcam
