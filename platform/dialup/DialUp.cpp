/*
 * Recognises PPP interfaces by the type number the kernel shows for each one, and hangs them up.
 * The public calls that take or return a link name pass it through isDialUpInterface first, so
 * other kinds of interface are left alone. hangUp tries NetworkManager and turns to the pppd
 * process only when that fails; hangUpAll does this for each link dialUpLinks finds.
 */
#include "platform/dialup/DialUp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <csignal>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/types.h>

namespace dialup {

namespace {

constexpr int PppInterfaceType = 512; // ARPHRD_PPP
constexpr int NmcliTimeoutMs = 10000;

// An unreadable file gives empty text, which toInt turns into 0, so a missing type file means "not
// PPP".
QByteArray readSmallFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(256).trimmed();
}

bool isDialUpInterface(const QString &name, const QString &interfaceFolder) {
    // The name becomes part of a path, so one with a slash or a leading dot could lead out of the
    // folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return false;
    return readSmallFile(interfaceFolder + QLatin1Char('/') + name + QStringLiteral("/type"))
               .toInt() == PppInterfaceType;
}

QString numericHost(const sockaddr *address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text,
                  sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text,
                  sizeof text);
    // Other address families leave the text empty, which cannot match because linkCarrying refuses
    // an empty localHost.
    return QString::fromLatin1(text);
}

QString interfaceHolding(const QString &localHost) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    QString found;
    // The list has an entry per address, and ifa_addr may be null. The comparison is by text, so
    // localHost must be spelled as inet_ntop writes it: "::1", not "0:0:0:0:0:0:0:1".
    for (ifaddrs *entry = list; entry && found.isEmpty(); entry = entry->ifa_next)
        if (entry->ifa_addr && numericHost(entry->ifa_addr) == localHost)
            found = QString::fromLocal8Bit(entry->ifa_name);
    freeifaddrs(list);
    return found;
}

bool disconnectThroughNetworkManager(const QString &link) {
    const QString nmcli = QStandardPaths::findExecutable(QStringLiteral("nmcli"));
    if (nmcli.isEmpty()) return false;
    QProcess process;
    process.start(nmcli, {QStringLiteral("device"), QStringLiteral("disconnect"), link});
    // Blocks the caller for up to ten seconds. After the kill, the second wait lets the process
    // end before the QProcess is destroyed.
    if (!process.waitForFinished(NmcliTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// pppd writes its process number to /run/<interface>.pid; ending it hangs up the line, which
// is what poff does. The number is checked to belong to a pppd before anything is sent.
bool endPppDaemon(const QString &link, const QStringList &pidFolders) {
    for (const QString &folder : pidFolders) {
        const QByteArray pidText =
            readSmallFile(folder + QLatin1Char('/') + link + QStringLiteral(".pid"));
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(pidText.split('\n').value(0).toInt(&ok));
        // To kill(), 0 and negative numbers mean process groups, and 1 is the init process.
        if (!ok || pid <= 1) continue;
        if (readSmallFile(QStringLiteral("/proc/%1/comm").arg(pid)) != "pppd") continue;
        // True means the signal was sent, not that the line is already down.
        return ::kill(pid, SIGTERM) == 0;
    }
    return false;
}

} // namespace

QString defaultInterfaceFolder() {
    return QStringLiteral("/sys/class/net");
}

QStringList defaultPidFolders() {
    return {QStringLiteral("/run"), QStringLiteral("/var/run")};
}

QStringList dialUpLinks(const QString &interfaceFolder) {
    QStringList links;
    // The entries of /sys/class/net are symbolic links to folders, which QDir::Dirs lists as well.
    const QStringList names =
        QDir(interfaceFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        if (isDialUpInterface(name, interfaceFolder)) links << name;
    return links;
}

QString linkCarrying(const QString &localHost, const QString &interfaceFolder) {
    if (localHost.isEmpty()) return {};
    const QString name = interfaceHolding(localHost);
    return isDialUpInterface(name, interfaceFolder) ? name : QString();
}

bool hangUp(const QString &link, const QString &interfaceFolder, const QStringList &pidFolders) {
    if (!isDialUpInterface(link, interfaceFolder)) return false;
    return disconnectThroughNetworkManager(link) || endPppDaemon(link, pidFolders);
}

QStringList hangUpAll(const QString &interfaceFolder, const QStringList &pidFolders) {
    QStringList hungUp;
    for (const QString &link : dialUpLinks(interfaceFolder))
        if (hangUp(link, interfaceFolder, pidFolders)) hungUp << link;
    return hungUp;
}

} // namespace dialup
