// Ulma, the library-level module of Sorbeck: the values of the update check under way, which
// the Update control sets and its window AutoUpdate reads, and the library's settings and
// fixed texts. Settings live under the application "Sorbeck", section "AutoUpdate":
// "UpdateHost" (host[:port] of the update server), "PublisherKey" (base64 Ed25519 public key
// whose signature an installer must carry), "ConnectTimeoutMs" and "ReceiveTimeoutMs".
#pragma once

#include "platform/com/ControlExport.h"

#include <QString>

namespace MORVANEL_CONTROL_EXPORT Ulma {

// The check under way.
struct CheckValues {
    QString ApplicationName;
    QString VersionText; // the version code as plain decimal text, "." as the point
    QString InstallerFile;
    QString Language;              // four characters once the check has read it, or ""
    bool InstallerStarted = false; // a verified installer was started by this check
};
CheckValues &Check();

// The version code as text in every locale: "2010005", never "2.01001e+06" or "2010005,0".
QString versionText(double versionCode);

QString updateHost();
QString publisherKey();
int connectTimeoutMs();
int receiveTimeoutMs();

// The library's title, as windows and message boxes carry it.
QString libraryTitle();
// "major.minor.revision" of the library.
QString libraryVersion();
int libraryRevision();
QString companyName();
QString legalTrademarks();
QString supportAddress();
QString webAddress();

} // namespace Ulma
