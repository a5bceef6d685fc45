// The web server control black-box: a host in the test, real loopback connections on a free
// port, the control's properties, events and connection bookkeeping.
#include "webcam/webserver/WebServer.h"

#include "tests/support/UnusedPort.h"
#include "tests/webcam/webserver/HttpClient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace webserver;
using namespace webserver_tests;

namespace {

// The spy is declared after the server, so it is attached before the constructor body opens the
// port and records the very first connection too.
struct Host {
    WebServer server;
    QSignalSpy connectionChanges{&server, &WebServer::ConnectionChange};

    // Setting port 0 lets the system choose a free port and starts the listener at once, so the
    // folder and default page are in place before a client can connect.
    Host() {
        server.setPath(fixtureFolder("www"));
        server.setDefaultPage("index.htm");
        server.setPort(0);
    }
    int port() const { return server.Port(); }
    // Gives the first argument of each ConnectionChange in the order of emission. One client that
    // comes and goes yields {1, 0}; comparing the whole list also catches a change that was
    // signalled twice or not at all.
    std::vector<int> counts() const {
        std::vector<int> values;
        for (const auto &change : connectionChanges)
            values.push_back(change.at(0).toInt());
        return values;
    }
};

} // namespace

// Both folder setters are held to the same table. A slash is added only where the value does not
// end in one, the empty value becomes "/", and backslashes turn round, so C:\www reads back as
// C:/www/.
TEST(WebServer, FolderPropertiesEndInASlash) {
    WebServer server;
    struct Row {
        QString value;
        QString stored;
    };
    const Row rows[] = {
        {"/srv/www", "/srv/www/"}, {"/srv/www/", "/srv/www/"}, {"", "/"}, {"C:\\www", "C:/www/"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value.toStdString());
        server.setPath(row.value);
        EXPECT_EQ(server.Path(), row.stored);
        server.setVideoSpyPath(row.value);
        EXPECT_EQ(server.VideoSpyPath(), row.stored);
    }
    server.setSecureUsername("watcher");
    EXPECT_EQ(server.SecureUsername(), "watcher");
    EXPECT_EQ(server.CurrentConnections(), 0);
}

TEST(WebServer, PortAndOnlineSwitchTheListener) {
    WebServer server;
    server.setPath(fixtureFolder("www"));
    EXPECT_FALSE(server.Online());
    // The property reads back as the port the system assigned, not as the 0 that was set; the
    // later steps compare against that number.
    server.setPort(0);
    EXPECT_TRUE(server.Online());
    const int port = server.Port();
    EXPECT_GT(port, 0);
    // Going offline must keep the port number, because going online again takes no port of its own
    // and has to listen on the same one.
    server.setOnline(false);
    EXPECT_FALSE(server.Online());
    EXPECT_EQ(server.Port(), port);
    server.setOnline(true);
    EXPECT_TRUE(server.Online());
    EXPECT_EQ(server.Port(), port);
    // A real request shows that the reopened listener accepts connections, which the Online flag
    // alone would not.
    EXPECT_EQ(statusLineOf(fetch(port, get("/plain.txt"))), "HTTP/1.1 200 OK");

    // Offline, setting the port brings the server online on it.
    server.setOnline(false);
    const int freePort = testing_support::unusedPort();
    server.setPort(freePort);
    EXPECT_TRUE(server.Online());
    EXPECT_EQ(server.Port(), freePort);
}

TEST(WebServer, ListenFailuresAreReported) {
    // Holds a port on all addresses for the length of the test, so the server's attempt to listen
    // on the same one has to fail with "address in use".
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    WebServer server;
    QSignalSpy failures(&server, &WebServer::ListenFailed);
    server.setPort(occupant.serverPort());
    EXPECT_FALSE(server.Online());
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().at(0).toInt(), winsock::sckAddressInUse);

    server.setPort(0);
    const int port = server.Port();
    // The values just outside the valid range 0 to 65535. A refused port must leave the running
    // listener alone, so the server stays online on the port it had.
    for (int refused : {-1, 65536}) {
        server.setPort(refused);
        EXPECT_TRUE(server.Online());
        EXPECT_EQ(server.Port(), port);
    }
    // One failure from the occupied port and one from each of the two refused values make three.
    EXPECT_EQ(failures.count(), 3);
}

TEST(WebServer, ServesPagesFilesAndBuiltinPages) {
    Host host;
    // A row passes when the body contains bodyHolds somewhere, so the pages may change around that
    // text without breaking the test.
    struct Row {
        QByteArray request;
        QByteArray statusLine;
        QByteArray bodyHolds;
    };
    const Row rows[] = {
        {get("/"), "HTTP/1.1 200 OK", "<p>home</p>"},
        {get("/sub/"), "HTTP/1.1 200 OK", "sub folder home"},
        {get("/plain.txt"), "HTTP/1.1 200 OK", "plain text file"},
        {get("/index.htm"), "HTTP/1.1 200 OK", "remote=127.0.0.1</p>"},
        {get("/nothing-here.htm"), "HTTP/1.1 404 Not Found", "nothing-here.htm cannot be opened"},
        {get("/%3Cscript%3E<script>x</script>"), "HTTP/1.1 404 Not Found",
         "&lt;script&gt;x&lt;/script&gt;"},
        {get("/../etc/passwd"), "HTTP/1.1 404 Not Found", "Error 404 - File not found"},
        {get("/zvh_myip$"), "HTTP/1.1 200 OK", "Your IP Address is: 127.0.0.1"},
        {get("/ZVH_CURRENTCONNECTIONS$"), "HTTP/1.1 200 OK", "Current Connections: 1"},
        {get("/zvh_time$", "Accept: text/vnd.wap.wml\r\n"), "HTTP/1.1 200 OK", "<card id=\"SWML\""},
    };
    // Each row opens a connection of its own. The row expecting "Current Connections: 1" counts
    // the asking connection itself, so those of the rows before it must have been taken off the
    // count by then.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request.data());
        const QByteArray response = fetch(host.port(), row.request);
        EXPECT_EQ(statusLineOf(response), row.statusLine);
        EXPECT_TRUE(bodyOf(response).contains(row.bodyHolds)) << response.data();
        // Checked on whole responses for every row, not just the one that asks for a script tag,
        // so the fixture pages listed here must not contain one themselves.
        EXPECT_FALSE(response.contains("<script>"));
    }
    // Binary content is compared byte for byte, which would show any text conversion on the way
    // out.
    EXPECT_EQ(bodyOf(fetch(host.port(), get("/photo.jpg"))),
              testing_support::readFile(fixtureFolder("www") + "photo.jpg"));
    // The server lowers its count when it has dealt with the close, which can be after the client
    // has its answer, so the count is waited for and not read once.
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; }));
}

TEST(WebServer, CommandPathsGoToTheHostWhichAnswersWithExternalSend) {
    Host host;
    QByteArray headerSeen;
    bool sent = false;
    // The command path is split around its command word: /cams/zvh_execute$thumb%20size gives the
    // reference "cams/", without the leading slash, and the parameter "thumb size", with the
    // percent code decoded.
    QObject::connect(&host.server, &WebServer::Execute,
                     [&](int16_t socket, const QString &remoteIp, const QString &reference,
                         const QString &parameter, bool secure) {
                         EXPECT_EQ(remoteIp, "127.0.0.1");
                         EXPECT_EQ(reference, "cams/");
                         EXPECT_EQ(parameter, "thumb size");
                         EXPECT_FALSE(secure);
                         // The header is fetched inside the handler, while the connection still
                         // exists. It is the request as it was sent, with %20 not decoded.
                         headerSeen = host.server.GetHeader(socket).toLatin1();
                         // What LoadFile returns must be a complete response with its header,
                         // since this one send is all the client gets and it still finds a
                         // Content-Type there.
                         sent = host.server.ExternalSend(socket, host.server.LoadFile("photo.jpg"));
                     });
    const QByteArray request = get("/cams/zvh_execute$thumb%20size");
    const QByteArray response = fetch(host.port(), request);
    EXPECT_TRUE(sent);
    EXPECT_EQ(headerSeen, request);
    EXPECT_TRUE(response.contains("Content-Type: image/jpeg\r\n"));
    EXPECT_EQ(bodyOf(response), testing_support::readFile(fixtureFolder("www") + "photo.jpg"));
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; }));
    EXPECT_EQ(host.counts(), (std::vector<int>{1, 0}));
    // The stored header goes with its connection: the index of the closed one now reads as an
    // empty string.
    EXPECT_EQ(host.server.GetHeader(1), QString());
}

TEST(WebServer, EveryCommandEventCarriesItsArguments) {
    Host host;
    // With the filter on, the plain file request further down is handed to the host as a Filter
    // event instead of being served.
    host.server.setFilterAll(true);
    QSignalSpy v2(&host.server, &WebServer::ExecuteV2);
    QSignalSpy spy(&host.server, &WebServer::VideoSpy);
    QSignalSpy filter(&host.server, &WebServer::Filter);
    QSignalSpy debug(&host.server, &WebServer::RequestDebug);
    // The clients are kept until the end of the test, because destroying one would close its
    // connection and spoil the final count of three.
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (const QByteArray target : {"/a/zvh_exec$x", "/zvh_videospy$cam", "/plain.txt"}) {
        clients.push_back(std::make_unique<HttpClient>(host.port()));
        clients.back()->send("GET " + target + " HTTP/1.1\r\nHost: cam.example:8080\r\n\r\n");
    }
    ASSERT_TRUE(
        waitUntil([&] { return v2.count() == 1 && spy.count() == 1 && filter.count() == 1; }));
    // The host name comes without its port: "cam.example:8080" in the request is reported as
    // "cam.example".
    EXPECT_EQ(v2.first().at(1).toString(), "cam.example");
    EXPECT_EQ(v2.first().at(2).toString(), "127.0.0.1");
    EXPECT_EQ(v2.first().at(3).toString(), "a/");
    EXPECT_EQ(v2.first().at(4).toString(), "x");
    EXPECT_EQ(spy.first().at(4).toString(), "cam");
    // No Authorization header was sent, so the user name argument is empty. The secured prefix
    // test covers the filled case.
    EXPECT_EQ(spy.first().at(6).toString(), "");
    EXPECT_EQ(filter.first().at(3).toString(), "plain.txt");
    EXPECT_FALSE(filter.first().at(4).toBool());
    EXPECT_EQ(debug.count(), 3);
    // Nobody answered: the connections stay open and counted.
    for (const auto &client : clients)
        EXPECT_TRUE(client->isOpen());
    EXPECT_EQ(host.server.CurrentConnections(), 3);
}

TEST(WebServer, OtherMethodsGet501AndIdleConnectionsAreClosedAfterTheTimeout) {
    Host host;
    // Short enough that the two waits for a close below end quickly, yet it applies to the method
    // requests as well, which must be answered within it.
    host.server.setConnectionTimeoutMs(300);
    // Lower-case "get" belongs in this list because HTTP method names are case-sensitive.
    for (const QByteArray method : {"POST", "HEAD", "OPTIONS", "PUT", "get"}) {
        SCOPED_TRACE(method.data());
        const QByteArray response =
            fetch(host.port(), method + " /plain.txt HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(statusLineOf(response), "HTTP/1.1 501 Not Implemented");
        EXPECT_TRUE(response.contains("\r\nAllow: GET\r\n"));
        // An answer to HEAD must carry no body, while the other methods must get one; the
        // comparison checks both directions at once.
        EXPECT_EQ(bodyOf(response).isEmpty(), method == "HEAD");
    }
    // Connects and sends nothing, so only the timeout can end the connection, and it must do so
    // without writing an error page.
    HttpClient silent(host.port());
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_TRUE(silent.received().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; }));

    // So is a command the host never answers.
    QSignalSpy executes(&host.server, &WebServer::Execute);
    HttpClient unanswered(host.port());
    unanswered.send(get("/zvh_execute$webcam"));
    // Seeing the event first proves that the request was whole and reached the host, so the close
    // that follows ends an unanswered command and not an idle connection.
    ASSERT_TRUE(executes.wait(10000));
    EXPECT_TRUE(unanswered.waitClosed());
    EXPECT_TRUE(unanswered.received().isEmpty());
}

TEST(WebServer, ARequestInPiecesIsAnsweredOnceWhole) {
    Host host;
    QSignalSpy debug(&host.server, &WebServer::RequestDebug);
    HttpClient client(host.port());
    // The cut falls inside the header name "Host", so the server has to join the pieces before it
    // can read the line.
    client.send("GET /plain.txt HTTP/1.1\r\nHo");
    // Waiting here makes the server read the first piece alone. Sent back to back, the two pieces
    // could arrive as one and nothing would be tested.
    ASSERT_TRUE(debug.wait(10000));
    EXPECT_EQ(debug.first().at(0).toString(), "GET /plain.txt HTTP/1.1\r\nHo");
    client.send("st: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(statusLineOf(client.received()), "HTTP/1.1 200 OK");
    // The exact comparison also proves that there was one answer only, as a second would be
    // appended to this body.
    EXPECT_EQ(bodyOf(client.received()), "plain text file\n");
}

// Traced through: first gets index 1 and second index 2, first leaves, and third takes over index
// 1, while the count runs 1, 2, 1, 2.
TEST(WebServer, FreedIndicesAreReusedAndTheCountFollowsTheConnections) {
    Host host;
    QSignalSpy executes(&host.server, &WebServer::Execute);
    HttpClient first(host.port());
    // Each connection is waited for before the next is opened, otherwise the order of acceptance,
    // and with it the indices, would be left to chance.
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 1; }));
    HttpClient second(host.port());
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 2; }));
    first.close();
    // Index 1 must be free before the third client connects, or that client would be given a new
    // index.
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 1; }));
    HttpClient third(host.port());
    third.send(get("/zvh_execute$which"));
    ASSERT_TRUE(executes.wait(10000));
    EXPECT_EQ(executes.first().at(0).toInt(), 1);
    EXPECT_EQ(host.counts(), (std::vector<int>{1, 2, 1, 2}));
    // The older connection must have kept index 2 while index 1 changed hands.
    second.send(get("/zvh_execute$which"));
    ASSERT_TRUE(waitUntil([&] { return executes.count() == 2; }));
    EXPECT_EQ(executes.at(1).at(0).toInt(), 2);
}

TEST(WebServer, TheConnectionLimitHoldsBackFurtherRequests) {
    Host host;
    host.server.setMaxConnections(2);
    HttpClient first(host.port());
    HttpClient second(host.port());
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 2; }));
    // With the limit of two reached, a third connection is closed and does not enter the count.
    HttpClient refused(host.port());
    EXPECT_TRUE(refused.waitClosed());
    EXPECT_EQ(host.server.CurrentConnections(), 2);
    first.close();
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 1; }));
    EXPECT_EQ(statusLineOf(fetch(host.port(), get("/plain.txt"))), "HTTP/1.1 200 OK");

    // A negative limit shuts out every new client, even though only one connection is open at this
    // point.
    host.server.setMaxConnections(-1);
    HttpClient shutOut(host.port());
    EXPECT_TRUE(shutOut.waitClosed());
    EXPECT_TRUE(shutOut.received().isEmpty());
    // A connection turned away was not counted, so closing it must not lower the count; done
    // wrongly, that would show up as a negative value here.
    for (const auto &change : host.connectionChanges)
        EXPECT_GE(change.at(0).toInt(), 0);
}

TEST(WebServer, ExternalSendToAConnectionThatHasGoneSendsNothing) {
    Host host;
    // Indices start at 1, so 0 can mean that no command has arrived yet.
    int16_t socket = 0;
    QObject::connect(&host.server, &WebServer::Execute,
                     [&](int16_t index, auto &&...) { socket = index; });
    {
        // The inner block ends the client's life, and its connection, before the late answer is
        // tried.
        HttpClient client(host.port());
        client.send(get("/zvh_execute$webcam"));
        ASSERT_TRUE(waitUntil([&] { return socket != 0; }));
    }
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; }));
    EXPECT_FALSE(host.server.ExternalSend(socket, "late"));
    EXPECT_FALSE(host.server.ExternalSend(0, "template"));
    EXPECT_FALSE(host.server.ExternalSend(-3, "nothing"));
    // The refused sends must leave the bookkeeping alone: no further change is signalled and the
    // count stays at zero.
    EXPECT_EQ(host.server.CurrentConnections(), 0);
    EXPECT_EQ(host.counts(), (std::vector<int>{1, 0}));
}

// A host that answers later (the webcam queues its live images) must not have the answer for a
// client that has gone delivered to the next client given the same index.
TEST(WebServer, AnAnswerOwedToAGoneClientNeverReachesANewOne) {
    Host host;
    // This timeout also releases an index still reserved for a client that left without an answer,
    // so the last step of the test depends on it being short.
    host.server.setConnectionTimeoutMs(200);
    std::vector<int16_t> sockets;
    QObject::connect(&host.server, &WebServer::Execute,
                     [&](int16_t index, auto &&...) { sockets.push_back(index); });
    const auto askAndLeave = [&] {
        HttpClient gone(host.port());
        gone.send(get("/zvh_execute$webcam"));
        // The handler adds one index for each command, so the wait is for exactly one more entry.
        // That holds only while no other command is under way.
        const size_t asked = sockets.size() + 1;
        EXPECT_TRUE(waitUntil([&] { return sockets.size() == asked; }));
        gone.close();
        // The count drops to zero although the index stays reserved: the connection has gone, but
        // the host still owes it an answer.
        EXPECT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; }));
        return sockets.back();
    };
    const int16_t goneSocket = askAndLeave();

    HttpClient next(host.port());
    next.send(get("/zvh_execute$thumb"));
    ASSERT_TRUE(waitUntil([&] { return sockets.size() == 2; }));
    // The two results can only both come true if the new client was given a different index. The
    // refused late answer also gives the old index back.
    EXPECT_FALSE(host.server.ExternalSend(goneSocket, "HTTP/1.1 200 OK\r\n\r\nwebcam"));
    EXPECT_TRUE(host.server.ExternalSend(sockets.back(), "HTTP/1.1 200 OK\r\n\r\nthumb"));
    ASSERT_TRUE(next.waitClosed());
    EXPECT_EQ(bodyOf(next.received()), "thumb");

    // The late answer, or a host that never answers, frees the index: indices do not run out.
    ASSERT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; }));
    const auto askAndGetAnswer = [&] {
        HttpClient client(host.port());
        client.send(get("/zvh_execute$webcam"));
        const size_t asked = sockets.size() + 1;
        // Zero is no valid index, so a command that does not arrive in time fails the caller's
        // comparison.
        if (!waitUntil([&] { return sockets.size() == asked; })) return int16_t(0);
        host.server.ExternalSend(sockets.back(), "HTTP/1.1 200 OK\r\n\r\n");
        client.waitClosed();
        return sockets.back();
    };
    // The index freed by the late answer is the one handed out again.
    EXPECT_EQ(askAndGetAnswer(), goneSocket);
    const int16_t unanswered = askAndLeave();
    EXPECT_EQ(unanswered, goneSocket);
    // The reserved index is not available at first, so these clients get another one. The attempts
    // go on until the timeout has released it and it turns up again.
    EXPECT_TRUE(waitUntil([&] { return askAndGetAnswer() == unanswered; }));
}

TEST(WebServer, SecuredPrefixOverTheWire) {
    Host host;
    host.server.setSecurePath("/secure");
    host.server.setSecureTitle("Camera Room");
    host.server.setSecureUsername("admin");
    host.server.setSecurePassword("s3cret");
    host.server.setVideoSpyPath(fixtureFolder("rights"));
    // The doubled slash must not take the path out of the secured prefix: without credentials the
    // answer is still 401.
    const QByteArray denied = fetch(host.port(), get("/secure//page.htm"));
    EXPECT_EQ(statusLineOf(denied), "HTTP/1.1 401 Unauthorized");
    EXPECT_TRUE(denied.contains("WWW-Authenticate: BASIC realm=\"Camera Room\"\r\n"));
    const QByteArray allowed = fetch(
        host.port(), get("/secure/page.htm",
                         "Authorization: Basic " + QByteArray("admin:s3cret").toBase64() + "\r\n"));
    EXPECT_EQ(bodyOf(allowed), "<p>secured page</p>\r\n");
    // A client that ends its lines with LF alone is served, and its credentials count the same.
    const QByteArray bareLineEnds =
        fetch(host.port(), "GET /secure/page.htm HTTP/1.0\nAuthorization: Basic " +
                               QByteArray("admin:s3cret").toBase64() + "\n\n");
    EXPECT_EQ(statusLineOf(bareLineEnds), "HTTP/1.1 200 OK");
    EXPECT_EQ(bodyOf(bareLineEnds), "<p>secured page</p>\r\n");

    QSignalSpy spies(&host.server, &WebServer::VideoSpy);
    // These credentials differ from the secure ones set above, yet the command must reach the
    // host, with the user name and password passed on as separate arguments.
    HttpClient alice(host.port());
    alice.send(get("/secure/zvh_videospy$cam",
                   "Authorization: Basic " + QByteArray("alice:face").toBase64() + "\r\n"));
    ASSERT_TRUE(spies.wait(10000));
    EXPECT_TRUE(spies.first().at(5).toBool());
    EXPECT_EQ(spies.first().at(6).toString(), "alice");
    EXPECT_EQ(spies.first().at(7).toString(), "face");
}

TEST(WebServer, LargeFilesArriveWhole) {
    // Declared before the server and therefore destroyed after it, so the folder being served
    // outlives the server.
    WebRootCopy root;
    QByteArray large(6 * 1024 * 1024, '\0');
    // The pattern repeats every 251 bytes, which fits no power-of-two block, so a lost or repeated
    // buffer shifts it and shows: index 1 gives 138, index 2 gives 25. The products reach about 5
    // * 10^10 and need the 64-bit index.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7919) % 251);
    testing_support::writeFile(root.www() + "large.jpg", large);
    WebServer server;
    server.setPath(root.www());
    server.setPort(0);
    const QByteArray response = fetch(server.Port(), get("/large.jpg"));
    EXPECT_TRUE(response.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(bodyOf(response), large);
    ASSERT_TRUE(waitUntil([&] { return server.CurrentConnections() == 0; }));
}

namespace {

// A client that says it has nothing more to send once its request is out (a half close, as
// scripted clients do) and then reads the answer to its end.
QByteArray fetchWithHalfClose(int port, const QByteArray &request) {
    // Non-blocking, so that no call in the lambda below holds up waitUntil, which repeats the
    // lambda until the answer has ended.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    QByteArray unsent = request;
    QByteArray received;
    bool ended = false;
    waitUntil([&] {
        if (!unsent.isEmpty()) {
            // Until the connection is up this fails and is tried again on the next pass.
            // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a
            // signal that would end the test program.
            const ssize_t sent = ::send(descriptor, unsent.constData(),
                                        static_cast<size_t>(unsent.size()), MSG_NOSIGNAL);
            // A send may take only part of the request, so just the bytes it took are removed. The
            // half close follows the last of them, and happens once because the outer condition is
            // false from then on.
            if (sent > 0) unsent.remove(0, sent);
            if (unsent.isEmpty()) ::shutdown(descriptor, SHUT_WR);
        }
        char chunk[65536];
        ssize_t count = 0;
        while ((count = ::recv(descriptor, chunk, sizeof(chunk), 0)) > 0)
            received.append(chunk, count);
        // Zero is the orderly end of the answer. The listed errors only mean "not yet", either no
        // data so far or a connection still being made; any other error ends the wait with what
        // has arrived.
        ended = count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK &&
                               errno != ENOTCONN && errno != EINPROGRESS);
        return ended;
    });
    ::close(descriptor);
    return received;
}

} // namespace

TEST(WebServer, AClientThatHalfClosesStillGetsTheWholeAnswer) {
    WebRootCopy root;
    QByteArray large(6 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 31) % 253);
    testing_support::writeFile(root.www() + "large.jpg", large);
    WebServer server;
    server.setPath(root.www());
    server.setPort(0);
    const QByteArray response = fetchWithHalfClose(server.Port(), get("/large.jpg"));
    EXPECT_TRUE(response.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(bodyOf(response).size(), large.size());
    // EXPECT_TRUE on the comparison keeps a failure from printing both six-megabyte arrays; the
    // size check before it gives the readable hint.
    EXPECT_TRUE(bodyOf(response) == large);
    ASSERT_TRUE(waitUntil([&] { return server.CurrentConnections() == 0; }));
}

TEST(WebServer, AFifoInTheWebRootIsNoFileAndHoldsNothingUp) {
    WebRootCopy root;
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, and nobody
    // does here, so a server that simply opened the path would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.www() + "pipe.jpg").constData(), 0600), 0);
    WebServer server;
    server.setPath(root.www());
    server.setPort(0);
    EXPECT_EQ(statusLineOf(fetch(server.Port(), get("/pipe.jpg"))), "HTTP/1.1 404 Not Found");
    // A second request shows that the server is still able to answer after the FIFO.
    EXPECT_EQ(statusLineOf(fetch(server.Port(), get("/plain.txt"))), "HTTP/1.1 200 OK");
}
