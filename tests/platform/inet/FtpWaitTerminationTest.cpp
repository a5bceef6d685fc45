// A termination request while an upload waits for a slow FTP server with the program's events
// running: the upload ends as cancelled at once instead of after minutes, as a cancel ends it.
#include "platform/inet/FtpConnection.h"
#include "platform/inet/FtpRemoteFile.h"
#include "platform/inet/InternetError.h"
#include "platform/shell/Termination.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <csignal>
#include <gtest/gtest.h>
#include <utility>

TEST(WaitTermination, AnFtpUploadWaitingWithEventsRunningIsCancelled) {
    int requests = 0;
    shell::onTerminationRequest([&] { ++requests; });
    const auto restore = qScopeGuard([] { shell::onTerminationRequest([] {}); });
    testing_support::FtpServer::Options slow;
    slow.readBytesPerSecond = 200'000;
    testing_support::FtpServer server(slow);
    ASSERT_TRUE(server.isRunning());
    auto connection =
        inet::FtpConnection::open(server.host(), server.port(), server.user(), server.password(),
                                  inet::FtpMode::Passive, inet::FtpConnection::DefaultTimeoutMs);
    ASSERT_TRUE(connection);
    auto file = connection->openFileForWriting(QStringLiteral("slow.bin"));
    ASSERT_TRUE(file);
    bool asked = false;
    file->setWhileWaiting([&] {
        if (!std::exchange(asked, true)) ::raise(SIGTERM);
        QCoreApplication::processEvents();
    });
    // Minutes' worth at the server's pace.
    const QByteArray bytes = testing_support::randomBytes(40'000'000);
    bool written = true;
    for (qsizetype offset = 0; written && offset < bytes.size(); offset += 100)
        written = file->write(bytes.constData() + offset, 100);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(written && file->close());
    EXPECT_EQ(inet::lastError(), inet::ErrInternetOperationCancelled)
        << inet::errorDescription(inet::lastError()).toStdString();
    EXPECT_FALSE(connection->isOpen());
    EXPECT_TRUE(testing_support::waitUntil([&] { return requests == 1; }));
}
