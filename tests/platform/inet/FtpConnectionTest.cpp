#include "platform/inet/FtpConnection.h"
#include "platform/inet/InternetError.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace inet;
using testing_support::FtpServer;
using testing_support::randomBytes;
using testing_support::readFile;

namespace {

std::unique_ptr<FtpConnection> logIn(const FtpServer &server, FtpMode mode = FtpMode::Active) {
    return FtpConnection::open(server.host(), server.port(), server.user(), server.password(),
                               mode);
}

// Sends bytes the way the programs do, in 100-byte blocks.
bool uploadInBlocks(FtpRemoteFile &file, const QByteArray &bytes) {
    for (qsizetype offset = 0; offset < bytes.size(); offset += 100) {
        const auto length = std::min<qsizetype>(100, bytes.size() - offset);
        if (!file.write(bytes.constData() + offset, static_cast<std::size_t>(length))) return false;
    }
    return file.close();
}

quint16 portWithNoServer() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort(); // closed again when probe goes
}

} // namespace

TEST(FtpConnection, BytesArriveIntactInBothModes) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    for (const FtpMode mode : {FtpMode::Active, FtpMode::Passive}) {
        auto connection = logIn(server, mode);
        ASSERT_TRUE(connection) << errorDescription(lastError()).toStdString();
        for (const qsizetype size : {0, 1, 99, 100, 101, 5'000'000}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " size " << size);
            const QByteArray bytes = randomBytes(size);
            const QString name = QStringLiteral("f%1-%2.bin").arg(int(mode)).arg(size);
            auto file = connection->openFileForWriting(name);
            ASSERT_TRUE(file) << errorDescription(lastError()).toStdString();
            ASSERT_TRUE(uploadInBlocks(*file, bytes))
                << errorDescription(lastError()).toStdString();
            EXPECT_EQ(readFile(server.file(name)), bytes);
        }
    }
}

TEST(FtpConnection, WalksAndMakesRemoteDirectories) {
    FtpServer server;
    auto connection = logIn(server);
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->currentDirectory(), QStringLiteral("/"));

    ASSERT_TRUE(connection->createDirectory(QStringLiteral("up")));
    ASSERT_TRUE(connection->setCurrentDirectory(QStringLiteral("up")));
    EXPECT_EQ(connection->currentDirectory(), QStringLiteral("/up"));

    auto file = connection->openFileForWriting(QStringLiteral("here.jpg"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(uploadInBlocks(*file, "jpeg"));
    EXPECT_EQ(readFile(server.file(QStringLiteral("up/here.jpg"))), "jpeg");

    EXPECT_FALSE(connection->setCurrentDirectory(QStringLiteral("missing")));
    EXPECT_EQ(lastError(), ErrInternetExtendedError);
    EXPECT_TRUE(lastResponseInfo().startsWith(QStringLiteral("550")))
        << lastResponseInfo().toStdString();
    EXPECT_EQ(connection->currentDirectory(), QStringLiteral("/up"));
}

TEST(FtpConnection, RefusedOrUnreachableServersSayWhy) {
    FtpServer server;
    struct Row {
        const char *what;
        QString host;
        quint16 port;
        QString password;
        std::uint32_t error;
    };
    const Row rows[] = {
        {"wrong password", server.host(), server.port(), QStringLiteral("wrong"),
         ErrInternetLoginFailure},
        {"nothing listening", server.host(), portWithNoServer(), server.password(),
         ErrInternetCannotConnect},
        {"no server name", QString(), server.port(), server.password(), ErrInternetNameNotResolved},
        {"password with a line break", server.host(), server.port(),
         server.password() + QStringLiteral("\r\nDELE x"), ErrInvalidParameter},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(
            FtpConnection::open(row.host, row.port, server.user(), row.password, FtpMode::Active));
        EXPECT_EQ(lastError(), row.error);
        EXPECT_FALSE(errorMessage(lastError()).isEmpty());
    }
    // The password never shows up in what the layer keeps.
    EXPECT_FALSE(lastResponseInfo().contains(server.password()));
}

TEST(FtpConnection, NamesCannotSmuggleCommands) {
    FtpServer server;
    testing_support::writeFile(server.file(QStringLiteral("keep.txt")), "keep");
    auto connection = logIn(server);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("a.jpg\r\nDELE keep.txt")));
    EXPECT_EQ(lastError(), ErrInvalidParameter);
    EXPECT_FALSE(connection->setCurrentDirectory(QStringLiteral("x\nDELE keep.txt")));
    EXPECT_EQ(readFile(server.file(QStringLiteral("keep.txt"))), "keep");
    // The session is still usable afterwards.
    auto file = connection->openFileForWriting(QStringLiteral("ok.bin"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(uploadInBlocks(*file, "ok"));
}

TEST(FtpConnection, ServerThatDropsMidTransferFailsTheUpload) {
    FtpServer::Options options;
    options.dropAfterBytes = 300'000;
    FtpServer server(options);
    for (const FtpMode mode : {FtpMode::Active, FtpMode::Passive}) {
        SCOPED_TRACE(int(mode));
        auto connection = logIn(server, mode);
        ASSERT_TRUE(connection);
        auto file = connection->openFileForWriting(QStringLiteral("cut.bin"));
        ASSERT_TRUE(file);
        const QByteArray bytes = randomBytes(3'000'000);
        EXPECT_FALSE(uploadInBlocks(*file, bytes));
        const std::uint32_t error = lastError();
        EXPECT_TRUE(error == ErrInternetConnectionAborted || error == ErrInternetConnectionReset)
            << error;
        EXPECT_LT(readFile(server.file(QStringLiteral("cut.bin"))).size(), bytes.size());
    }
}

TEST(FtpConnection, ClosingTheSessionStopsAnOpenFile) {
    FtpServer server;
    auto connection = logIn(server);
    ASSERT_TRUE(connection);
    auto file = connection->openFileForWriting(QStringLiteral("stopped.bin"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("abc", 3));
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("second.bin")));
    EXPECT_EQ(lastError(), ErrFtpTransferInProgress);

    connection->close();
    EXPECT_FALSE(file->write("def", 3));
    EXPECT_EQ(lastError(), ErrInternetOperationCancelled);
    EXPECT_FALSE(file->close());
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("after.bin")));
    EXPECT_EQ(lastError(), ErrInternetIncorrectHandleState);
}

TEST(FtpConnection, WorksOverIpv6Loopback) {
    if (QTcpServer probe; !probe.listen(QHostAddress::LocalHostIPv6))
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    FtpServer::Options options;
    options.host = "::1";
    FtpServer server(options);
    for (const FtpMode mode : {FtpMode::Active, FtpMode::Passive}) {
        SCOPED_TRACE(int(mode));
        auto connection = logIn(server, mode);
        ASSERT_TRUE(connection) << errorDescription(lastError()).toStdString();
        EXPECT_EQ(connection->localHost(), "::1");
        auto file = connection->openFileForWriting(QStringLiteral("six.bin"));
        ASSERT_TRUE(file) << errorDescription(lastError()).toStdString();
        ASSERT_TRUE(uploadInBlocks(*file, "over IPv6"));
        EXPECT_EQ(readFile(server.file(QStringLiteral("six.bin"))), "over IPv6");
    }
}
