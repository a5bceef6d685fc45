// A termination request while the program waits for an HTTP answer with its events running:
// the open wait gives up at once instead of at its time-out, and so does every request after
// it. In a test program of its own: once asked to end, the process stays on its way out.
#include "platform/inet/HttpGet.h"
#include "platform/shell/Termination.h"
#include "tests/platform/inet/SilentPeer.h"
#include "tests/support/TestSupport.h"

#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Far beyond the waits the request is expected to make, well inside the test's own time-out.
inet::HttpGetOptions patientOptions(inet::WhileWaiting whileWaiting) {
    inet::HttpGetOptions options;
    options.connectTimeoutMs = 50000;
    options.inactivityTimeoutMs = 50000;
    options.whileWaiting = whileWaiting;
    return options;
}

const QString givenUp = QStringLiteral("The request was given up: the program is ending.");

} // namespace

TEST(WaitTermination, AnHttpWaitEndsOnATerminationRequestAndEveryLaterOneAtOnce) {
    int requests = 0;
    shell::onTerminationRequest([&] { ++requests; });

    // The live-directory announcement's kind of wait: the peer has the request, events run.
    SilentPeer peer;
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, watch, [watch, &peer] {
        if (!peer.called()) return;
        watch->deleteLater();
        ::raise(SIGTERM);
    });
    watch->start(10);
    const auto open = inet::httpGet(peer.url(), patientOptions(inet::WhileWaiting::RunEvents));
    EXPECT_FALSE(open.answered);
    EXPECT_EQ(open.error, givenUp);
    EXPECT_TRUE(testing_support::waitUntil([&] { return requests == 1; }));

    struct Row {
        const char *wait;
        std::function<void()> run;
    };
    const Row later[] = {
        {"HTTP with events running",
         [] {
             SilentPeer silent;
             const auto result =
                 inet::httpGet(silent.url(), patientOptions(inet::WhileWaiting::RunEvents));
             EXPECT_FALSE(result.answered);
             EXPECT_EQ(result.error, givenUp);
         }},
        {"HTTP blocking the caller",
         [] {
             SilentPeer silent;
             const auto result =
                 inet::httpGet(silent.url(), patientOptions(inet::WhileWaiting::Block));
             EXPECT_FALSE(result.answered);
             EXPECT_EQ(result.error, givenUp);
         }},
    };
    for (const Row &row : later) {
        SCOPED_TRACE(row.wait);
        row.run();
    }
    EXPECT_EQ(requests, 1);
    shell::onTerminationRequest([] {});
}
