// The numbered FTP servers of the webcam program and the baby monitor: section "FTP" of the
// linking program's settings tree, entries 1 to SERVERS, each with ADDRESS, PORT, LOGIN,
// PASSWORD (sealed) and URL keys suffixed by the entry number in five digits.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace ftpserverlist {

struct FtpServerEntry {
    int Number = 0;
    QString Address;
    // Nothing when the stored port is outside 0 to 65535 (0 is the FTP default).
    std::optional<int> Port;
    QString Login;
    // Nothing when the stored password cannot be opened by this user.
    std::optional<QString> Password;
    QString Directory;

    // Why a run must pass this entry over, or empty when it can be used.
    QString unusableReason() const;
};

// "ADDRESS" and 1 give "ADDRESS00001".
QString EntryKey(const QString &key, int number);

int ServerCount(const QString &application);
FtpServerEntry ReadFtpServerEntry(const QString &application, int number);
std::vector<FtpServerEntry> ReadFtpServerList(const QString &application);

} // namespace ftpserverlist
