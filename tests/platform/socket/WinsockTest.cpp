// The socket control against real loopback peers: a listener and accepting elements, plain
// Qt client sockets on the other end.
#include "platform/socket/Winsock.h"
#include "platform/basic/RuntimeError.h"
#include "platform/socket/WinsockArray.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using winsock::Winsock;
using winsock::WinsockArray;

namespace {

using testing_support::waitUntil;

// A listener on a free loopback port whose connection requests are accepted on elements of
// an array, 1 and up.
struct AcceptingListener {
    Winsock listener;
    WinsockArray elements;
    int nextIndex = 1;

    AcceptingListener() {
        // Port 0 lets the system pick a free port; clients then ask LocalPort() for the real
        // number.
        listener.setLocalPort(0);
        listener.Listen();
        // The request is accepted inside the handler, because one that nobody accepts is closed.
        // Each connection takes the next index, so the first client is element 1 and the second is
        // element 2. The handler holds a pointer to this object, which must therefore stay where
        // it is.
        QObject::connect(&listener, &Winsock::ConnectionRequest, [this](int requestId) {
            elements.Load(nextIndex).Accept(requestId);
            ++nextIndex;
        });
    }

    // Returns while the connection is still being made; a test waits for the state or the element
    // it needs.
    std::unique_ptr<QTcpSocket> connectClient() {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QStringLiteral("127.0.0.1"), listener.LocalPort());
        return client;
    }
};

} // namespace

TEST(Winsock, ListensOnAFreePortAndReportsItsStateAndAddresses) {
    Winsock listener;
    EXPECT_EQ(listener.State(), winsock::sckClosed);
    listener.setLocalPort(0);
    listener.Listen();
    EXPECT_EQ(listener.State(), winsock::sckListening);
    EXPECT_GT(listener.LocalPort(), 0);
    EXPECT_FALSE(listener.LocalIP().isEmpty());
    listener.Close();
    EXPECT_EQ(listener.State(), winsock::sckClosed);
}

TEST(Winsock, ListeningOnAPortInUseThrowsAddressInUse) {
    QTcpServer occupant;
    // The occupant gets a port from the system and keeps it, so the port is known to be taken
    // without a fixed number.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    Winsock listener;
    listener.setLocalPort(occupant.serverPort());
    try {
        listener.Listen();
        FAIL() << "listening on a taken port succeeded";
    } catch (const basic::RuntimeError &error) {
        EXPECT_EQ(error.number(), winsock::sckAddressInUse);
    }
    // A failed Listen() leaves the control closed, not half open or in the error state.
    EXPECT_EQ(listener.State(), winsock::sckClosed);
}

TEST(Winsock, AcceptedConnectionExchangesDataBothWays) {
    AcceptingListener server;
    auto client = server.connectClient();
    ASSERT_TRUE(waitUntil([&] { return server.elements.isLoaded(1); }));
    Winsock &element = server.elements[1];
    EXPECT_EQ(element.State(), winsock::sckConnected);
    EXPECT_EQ(element.RemoteHostIP(), QStringLiteral("127.0.0.1"));

    // The array sends its elements' events on with the element's index as the first argument,
    // which is why the value 1 is checked.
    QSignalSpy arrivals(&server.elements, &WinsockArray::DataArrival);
    client->write("hello\r\n");
    ASSERT_TRUE(arrivals.wait(5000));
    EXPECT_EQ(arrivals.first().at(0).toInt(), 1);
    QByteArray received;
    element.GetData(received);
    EXPECT_EQ(received, QByteArray("hello\r\n"));

    QSignalSpy completions(&server.elements, &WinsockArray::SendComplete);
    // Large enough that it is unlikely to pass in a single write, yet one SendComplete is expected
    // for the whole buffer.
    const QByteArray big(300000, 'x');
    element.SendData(big);
    ASSERT_TRUE(waitUntil([&] { return completions.count() == 1; }));
    EXPECT_EQ(completions.first().at(0).toInt(), 1);
    QByteArray echoed;
    // TCP keeps no message borders, so the client adds up pieces until the full size is there.
    ASSERT_TRUE(waitUntil([&] {
        echoed += client->readAll();
        return echoed.size() >= big.size();
    }));
    EXPECT_EQ(echoed, big);
}

TEST(Winsock, PeerCloseRaisesCloseAndLeavesTheElementClosing) {
    AcceptingListener server;
    auto client = server.connectClient();
    ASSERT_TRUE(waitUntil([&] { return server.elements.isLoaded(1); }));
    QSignalSpy closes(&server.elements, &WinsockArray::CloseEvent);
    client->close();
    ASSERT_TRUE(closes.wait(5000));
    EXPECT_EQ(closes.first().at(0).toInt(), 1);
    // After the peer closes, the element stays loaded and in the closing state; it does not drop
    // back to closed by itself.
    EXPECT_EQ(server.elements[1].State(), winsock::sckClosing);
}

TEST(Winsock, RequestThatNobodyAcceptsIsClosed) {
    Winsock listener;
    listener.setLocalPort(0);
    listener.Listen();
    // The spy records the request but does not accept it, so the control itself has to close the
    // connection, which the client sees as a disconnect.
    QSignalSpy requests(&listener, &Winsock::ConnectionRequest);
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), listener.LocalPort());
    ASSERT_TRUE(requests.wait(5000));
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
}

TEST(Winsock, AcceptWithAnUnknownRequestThrows) {
    Winsock element;
    // The number belongs to no waiting request. The call must throw and leave the element closed.
    EXPECT_THROW(element.Accept(123456), basic::RuntimeError);
    EXPECT_EQ(element.State(), winsock::sckClosed);
}

TEST(Winsock, ConnectsToAListenerAndReportsRefusal) {
    AcceptingListener server;
    Winsock client;
    QSignalSpy connects(&client, &Winsock::ConnectEvent);
    client.Connect(QStringLiteral("127.0.0.1"), server.listener.LocalPort());
    ASSERT_TRUE(connects.wait(5000));
    EXPECT_EQ(client.State(), winsock::sckConnected);
    client.SendData("ping");
    ASSERT_TRUE(waitUntil([&] { return server.elements.isLoaded(1); }));
    QByteArray received;
    // A read may come before the data or bring only part of it, so pieces are joined until "ping"
    // is complete.
    ASSERT_TRUE(waitUntil([&] {
        QByteArray piece;
        server.elements[1].GetData(piece);
        received += piece;
        return received == "ping";
    }));
    client.Close();

    // The number is noted before the listener closes; afterwards nobody listens there, and a
    // connection to it is refused.
    const int freePort = server.listener.LocalPort();
    server.listener.Close();
    Winsock refused;
    QSignalSpy errors(&refused, &Winsock::Error);
    refused.Connect(QStringLiteral("127.0.0.1"), freePort);
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_EQ(errors.first().at(0).toInt(), winsock::sckConnectionRefused);
    EXPECT_EQ(refused.State(), winsock::sckError);
}

// A server that resets the connection mid-answer has cut it off: the client is told by Error
// 10054 after the bytes that did arrive, never by an ordinary close.
TEST(Winsock, ResetOfAnOpenedConnectionIsAnError) {
    // A plain Qt server is used here because the test needs the peer's raw socket to force a
    // reset.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Winsock client;
    QSignalSpy connects(&client, &Winsock::ConnectEvent);
    QSignalSpy errors(&client, &Winsock::Error);
    QSignalSpy closes(&client, &Winsock::CloseEvent);
    QByteArray received;
    // Data is taken as soon as it arrives, so the received text shows that the bytes were
    // delivered before the error.
    QObject::connect(&client, &Winsock::DataArrival, [&] {
        QByteArray piece;
        client.GetData(piece);
        received += piece;
    });
    client.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    ASSERT_TRUE(connects.wait(5000));
    peer->write("partial answer");
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    // The bytes must have been read before the reset is sent, because a reset can discard data
    // still waiting in the receiver's buffer.
    ASSERT_TRUE(waitUntil([&] { return received == "partial answer"; }));
    // Lingering switched on with a time of zero makes closing the socket send a reset instead of
    // the normal end of the connection.
    const linger abortive{1, 0};
    ::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                 sizeof(abortive));
    peer->abort();
    ASSERT_TRUE(errors.wait(5000));
    EXPECT_EQ(errors.first().at(0).toInt(), winsock::sckConnectionReset);
    EXPECT_EQ(client.State(), winsock::sckError);
    // The reset is reported once, as an error; a close event as well would make a cut-off answer
    // look finished.
    EXPECT_EQ(closes.count(), 0);
}

TEST(WinsockArray, LoadsUnloadsAndRefusesMissingOrDoubleElements) {
    WinsockArray array;
    // Element 0 exists from the start, so indexes to be loaded begin at 1.
    EXPECT_TRUE(array.isLoaded(0));
    EXPECT_FALSE(array.isLoaded(3));
    array.Load(3).setTag(QStringLiteral("three"));
    EXPECT_EQ(array[3].Tag(), QStringLiteral("three"));
    // The upper bound is the highest loaded index, not a count: elements 1 and 2 do not exist
    // here.
    EXPECT_EQ(array.UBound(), 3);
    EXPECT_THROW(array.Load(3), basic::RuntimeError);
    array.Unload(3);
    EXPECT_FALSE(array.isLoaded(3));
    EXPECT_THROW(array[3], basic::RuntimeError);
    // Unloading an element that is already gone does nothing, while reading it or loading it twice
    // throws.
    array.Unload(3);
    array.Load(3);
    // The reloaded element is a new one; the tag "three" went with the old one.
    EXPECT_EQ(array[3].Tag(), QString());
}

TEST(Winsock, KeepsAcceptingAfterTheProcessRanOutOfDescriptors) {
    // UndefinedBehaviorSanitizer reads an object's type through a pipe the first time it
    // meets that kind of object, and finds no descriptor for it while every one is taken: one
    // connection taken before lets it know the objects of the steps below, so its checks stay
    // on there without a false report.
    {
        AcceptingListener warmUp;
        auto client = warmUp.connectClient();
        ASSERT_TRUE(waitUntil([&] { return warmUp.elements.isLoaded(1); }));
    }
    // The listener is opened before descriptors run short, so only accepting a connection can fail
    // later.
    AcceptingListener server;
    // Sockets of earlier tests still waiting to be deleted would free descriptors midway.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // Every descriptor the process may open is taken, but for the one the client needs.
    const int firstFree = ::dup(0);
    // dup() returns the lowest free number, so this shows where the free descriptors begin.
    ASSERT_GE(firstFree, 0);
    ::close(firstFree);
    rlimit lowered = original;
    // The limit is one above the highest number allowed. With firstFree at 20 it becomes 84, which
    // leaves at most the 64 numbers from 20 to 83 to fill instead of the possibly huge original
    // range.
    lowered.rlim_cur = static_cast<rlim_t>(firstFree + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    for (int descriptor = ::dup(0); descriptor >= 0; descriptor = ::dup(0))
        taken.push_back(descriptor);
    ::close(taken.back());
    // The descriptor just closed is the one left for the client. It is also taken off the list, or
    // the clean-up loop would close the client's socket under the same number.
    taken.pop_back();
    auto refusedForNow = server.connectClient();
    // The kernel completes the handshake while the connection waits in the listener's queue, so
    // the client counts as connected before anyone has accepted it.
    ASSERT_TRUE(
        waitUntil([&] { return refusedForNow->state() == QAbstractSocket::ConnectedState; }));
    // The listener tries to accept and finds no descriptor.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(server.elements.isLoaded(1));

    for (int descriptor : taken)
        ::close(descriptor);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    // The waiting connection must be picked up now, without a new client to wake the listener.
    EXPECT_TRUE(waitUntil([&] { return server.elements.isLoaded(1); }));
    // A second client shows that the listener did not merely recover once; it becomes element 2.
    auto later = server.connectClient();
    EXPECT_TRUE(waitUntil([&] { return server.elements.isLoaded(2); }));
    EXPECT_EQ(server.listener.State(), winsock::sckListening);
}
