#include "tests/support/UnusedPort.h"

#include <QFile>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

namespace {

int ephemeralPortsStart() {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly)) return 32768;
    return range.readAll().simplified().split(' ').value(0).toInt();
}

// Binds a socket on every address at the port (0: one the system picks) and lets it go again;
// the port it had, 0 when it was taken.
quint16 bindAndRelease(quint16 port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const bool bound =
        ::bind(descriptor, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
        ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    ::close(descriptor);
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace

quint16 unusedPort() {
    constexpr int Lowest = 10000;
    const int end = ephemeralPortsStart();
    for (int attempt = 0; end > Lowest + 1000 && attempt < 200; ++attempt) {
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(Lowest, end));
        if (bindAndRelease(port) == port) return port;
    }
    // A system whose own range leaves no room below it: a port it picks, as a last resort.
    return bindAndRelease(0);
}

} // namespace testing_support
