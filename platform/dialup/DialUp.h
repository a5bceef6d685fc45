// The machine's dial-up links: the PPP interfaces the kernel lists, and hanging one up
// through NetworkManager (nmcli) when it manages the link, otherwise by ending the pppd that
// carries it. Only PPP interfaces are ever touched; with none, every call does nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace dialup {

// Where the kernel lists network interfaces; tests point at a folder of their own.
QString defaultInterfaceFolder(); // "/sys/class/net"

// Names of the PPP interfaces ("ppp0" ...), sorted.
QStringList dialUpLinks(const QString &interfaceFolder = defaultInterfaceFolder());

// The dial-up link whose interface holds the numeric address localHost; empty when the
// address belongs to another kind of link or to none.
QString linkCarrying(const QString &localHost,
                     const QString &interfaceFolder = defaultInterfaceFolder());

// Hangs up one dial-up link; false (and nothing done) for a name that is not one.
bool hangUp(const QString &link, const QString &interfaceFolder = defaultInterfaceFolder());

// Hangs up every dial-up link, in the order dialUpLinks gives them.
void hangUpAll(const QString &interfaceFolder = defaultInterfaceFolder());

} // namespace dialup
