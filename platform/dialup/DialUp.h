// The machine's dial-up links: the PPP interfaces the kernel lists, and hanging one up
// through NetworkManager (nmcli) when it manages the link, otherwise by ending the pppd that
// carries it. Only PPP interfaces are ever touched; with none, every call does nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace dialup {

// Where the kernel lists network interfaces, and where pppd leaves its process numbers
// ("<link>.pid"); tests point at folders of their own.
QString defaultInterfaceFolder(); // "/sys/class/net"
QStringList defaultPidFolders();  // "/run", "/var/run"

// Names of the PPP interfaces ("ppp0" ...), sorted.
QStringList dialUpLinks(const QString &interfaceFolder = defaultInterfaceFolder());

// The dial-up link whose interface holds the numeric address localHost; empty when the
// address belongs to another kind of link or to none.
QString linkCarrying(const QString &localHost,
                     const QString &interfaceFolder = defaultInterfaceFolder());

// Hangs up one dial-up link; false (and nothing done) for a name that is not one.
bool hangUp(const QString &link, const QString &interfaceFolder = defaultInterfaceFolder(),
            const QStringList &pidFolders = defaultPidFolders());

// Hangs up every dial-up link, in the order dialUpLinks gives them; the links hung up.
QStringList hangUpAll(const QString &interfaceFolder = defaultInterfaceFolder(),
                      const QStringList &pidFolders = defaultPidFolders());

} // namespace dialup
