// The HTTP GET against Debian's nginx on loopback, and against a peer of the test's own that
// answers nothing at all.
#include "platform/inet/HttpGet.h"
#include "tests/platform/inet/SilentPeer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TestSupport.h"

#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testing_support::NginxServer;
using testing_support::randomBytes;
using testing_support::writeFile;

// An answer with an error status is still an answer: the 404 row expects answered to be true and
// the server's page in the body. Only the status code tells the two rows apart for a caller.
TEST(HttpGet, FetchesStatusAndBodyFromNginx) {
    NginxServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    const QByteArray bytes = randomBytes(300'000);
    writeFile(server.file("files/data.bin"), bytes);
    struct Row {
        const char *path;
        int status;
        bool bodyIsFile;
    };
    const Row rows[] = {{"files/data.bin", 200, true}, {"files/missing.bin", 404, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        const auto result = inet::httpGet(server.url(row.path));
        ASSERT_TRUE(result.answered) << result.error.toStdString();
        EXPECT_EQ(result.statusCode, row.status);
        if (row.bodyIsFile)
            EXPECT_EQ(result.body, bytes);
        else
            EXPECT_TRUE(result.body.contains("404")); // nginx's own error page is the body
    }
}

TEST(HttpGet, RunsTheCallersEventsWhileWaitingWhenAsked) {
    NginxServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    writeFile(server.file("a.txt"), "hello");
    for (const auto mode : {inet::WhileWaiting::Block, inet::WhileWaiting::RunEvents}) {
        bool timerRan = false;
        // A zero timer fires only when an event loop runs, so it shows whether httpGet processed
        // events during its wait. In Block mode it must still be pending when the call returns.
        QTimer::singleShot(0, [&] { timerRan = true; });
        inet::HttpGetOptions options;
        options.whileWaiting = mode;
        const auto result = inet::httpGet(server.url("a.txt"), options);
        EXPECT_EQ(result.body, "hello");
        EXPECT_EQ(timerRan, mode == inet::WhileWaiting::RunEvents);
        // Lets a timer left pending by Block mode fire now, while timerRan still exists. The
        // lambda holds it by reference, and the next round would otherwise run it against a dead
        // variable.
        testing_support::waitUntil([&] { return timerRan; });
    }
}

// Failures share one shape, whatever the cause: not answered, an empty body and an error text. A
// body over the limit is therefore dropped whole, not cut to 1000 bytes.
TEST(HttpGet, FailsWithoutAnAnswer) {
    NginxServer server;
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    writeFile(server.file("big.bin"), randomBytes(2000));
    SilentPeer silent;
    inet::HttpGetOptions quick;
    quick.connectTimeoutMs = 5000;
    // The silent peer's connection is completed by the kernel, so the connect time-out does not
    // apply there and this one has to end the wait.
    quick.inactivityTimeoutMs = 1000;
    inet::HttpGetOptions small;
    small.maximumBodyBytes = 1000;
    // The peer is destroyed when the lambda returns, which closes its listener and leaves a port
    // number that was just in use but has nobody listening.
    const QString closedPort = [] {
        SilentPeer gone;
        return QStringLiteral("http://127.0.0.1:%1/x").arg(gone.port());
    }();
    struct Row {
        const char *scenario;
        QString url;
        inet::HttpGetOptions options;
    };
    const Row rows[] = {
        {"nothing listens", closedPort, {}},
        {"peer stays silent", QStringLiteral("http://127.0.0.1:%1/x").arg(silent.port()), quick},
        {"body longer than allowed", server.url("big.bin"), small},
        {"another scheme", QStringLiteral("https://127.0.0.1:%1/x").arg(server.port()), {}},
        {"file scheme", QStringLiteral("file:///etc/passwd"), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        const auto result = inet::httpGet(row.url, row.options);
        EXPECT_FALSE(result.answered);
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_FALSE(result.error.isEmpty());
    }
}

// Answers every connection with a header and then a body of one byte at a time, never
// finishing it, until it is destroyed.
class TricklingPeer {
public:
    // The descriptor and port are set before the thread starts, since the thread reads the
    // listener at once. The worker serves one connection; at one byte per 100 ms the promised
    // 100000 bytes would take close to three hours.
    TricklingPeer() {
        const testing_support::LoopbackListener listening = testing_support::listenOnLoopback(4);
        listener_ = listening.descriptor;
        port_ = listening.port;
        worker_ = std::thread([this] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            const char header[] = "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n";
            // The size less one leaves out the string's terminating zero, which would otherwise
            // count as the first body byte. MSG_NOSIGNAL turns a send to a departed client into an
            // error return, where SIGPIPE would end the test program.
            [[maybe_unused]] ssize_t sent = ::send(client, header, sizeof header - 1, MSG_NOSIGNAL);
            while (!stopping_ && ::send(client, "x", 1, MSG_NOSIGNAL) == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(client);
        });
    }
    ~TricklingPeer() {
        // The flag goes first so that the sending loop stops at its next check, at most one pause
        // later. The shutdown is for a worker still blocked in accept because no client came;
        // without it the join could wait forever.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Has to happen before the members go: destroying a thread that is still joinable
        // terminates the program.
        worker_.join();
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    // Atomic because the destructor sets it on the test's thread while the worker reads it.
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

TEST(HttpGet, AWholeRequestBoundEndsATrickle) {
    TricklingPeer peer;
    inet::HttpGetOptions bounded;
    bounded.inactivityTimeoutMs = 5000; // the trickle never stops long enough for this
    // Bytes come every 100 ms and keep restarting the inactivity time-out, so this is the bound
    // that ends the request. The 200 header has arrived by then, yet the unfinished body means no
    // answer.
    bounded.totalTimeoutMs = 1000;
    const auto result =
        inet::httpGet(QStringLiteral("http://127.0.0.1:%1/x").arg(peer.port()), bounded);
    EXPECT_FALSE(result.answered);
    EXPECT_FALSE(result.error.isEmpty());
}
