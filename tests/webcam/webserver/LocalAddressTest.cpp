// The local address for the "<%ip%>" tag and the events is looked up once, not for every
// request: listing the network interfaces (a netlink conversation) costs more than the answer.
// This test program counts the netlink sockets the process opens by standing in front of the
// C library's socket().
#include "webcam/webserver/LocalAddressCache.h"
#include "webcam/webserver/WebServer.h"

#include "tests/webcam/webserver/HttpClient.h"

#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

std::atomic<int> netlinkSockets{0};

} // namespace

extern "C" int socket(int domain, int type, int protocol) {
    using SystemSocket = int (*)(int, int, int);
    static const auto systemSocket = reinterpret_cast<SystemSocket>(dlsym(RTLD_NEXT, "socket"));
    if (domain == AF_NETLINK) ++netlinkSockets;
    return systemSocket(domain, type, protocol);
}

using namespace webserver;
using namespace webserver_tests;

TEST(LocalAddress, PagesWithTheIpTagDoNotListTheInterfacesForEveryRequest) {
    WebServer server;
    server.setPath(fixtureFolder("www"));
    server.setPort(0);
    QObject::connect(&server, &WebServer::ExecuteV2,
                     [&](int16_t socket, const QString &serverIp, auto &&...) {
                         server.ExternalSend(socket, server.SendHTML(serverIp, {}));
                     });
    ASSERT_TRUE(bodyOf(fetch(server.Port(), get("/index.htm"))).contains("ip="));
    const int before = netlinkSockets;
    for (int i = 0; i < 20; ++i) {
        const QByteArray page = bodyOf(fetch(server.Port(), get("/index.htm")));
        EXPECT_TRUE(page.contains("ip=" + server.LocalIp().toLatin1() + ':')) << page.data();
        // Without a Host line the events name the server by its address.
        const QByteArray named = bodyOf(fetch(server.Port(), "GET /zvh_exec$x HTTP/1.1\r\n\r\n"));
        EXPECT_TRUE(named.contains(server.LocalIp().toLatin1())) << named.data();
    }
    EXPECT_EQ(netlinkSockets - before, 0);
}

TEST(LocalAddress, LooksUpAgainOnlyWhenToldOrWhenOld) {
    int lookUps = 0;
    LocalAddressCache lasting([&] { return QString("192.0.2.%1").arg(++lookUps); }, 3600 * 1000);
    EXPECT_EQ(lasting.address(), "192.0.2.1");
    EXPECT_EQ(lasting.address(), "192.0.2.1");
    lasting.forget();
    EXPECT_EQ(lasting.address(), "192.0.2.2");
    EXPECT_EQ(lookUps, 2);

    LocalAddressCache brief([&] { return QString("192.0.2.%1").arg(++lookUps); }, 1);
    brief.address();
    EXPECT_TRUE(waitUntil([&] { return brief.address() != "192.0.2.3"; }));
}
