/*
 * Drives the FTP client against two kinds of server. FtpServer keeps real files, which the tests
 * read back and compare byte for byte; ScriptedServer plays out late, endless or broken replies
 * over plain sockets on its own thread. A typical test logs in, opens a remote file, uploads it in
 * blocks and closes it, then reads lastError(), which is kept apart from the connection and so can
 * be asked even when the login gave none. Where a test looks at the commands a scripted server
 * received, the client has to be gone first, since that call waits for the script to end.
 */
#include "platform/inet/FtpConnection.h"
#include "platform/inet/InternetError.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusedPort.h"

#include <QFileInfo>
#include <QTcpServer>
#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
    // 101 bytes go out as blocks of 100 and 1. With no bytes at all the loop is skipped, and
    // close() alone must still leave an empty file on the server.
    for (qsizetype offset = 0; offset < bytes.size(); offset += 100) {
        const auto length = std::min<qsizetype>(100, bytes.size() - offset);
        if (!file.write(bytes.constData() + offset, static_cast<std::size_t>(length))) return false;
    }
    // In FTP the server gives its verdict only after the data has ended, so an upload whose writes
    // all succeeded can still fail here.
    return file.close();
}

quint16 portWithNoServer() {
    return testing_support::unusedPort();
}

} // namespace

TEST(FtpConnection, BytesArriveIntactInBothModes) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    for (const FtpMode mode : {FtpMode::Active, FtpMode::Passive}) {
        auto connection = logIn(server, mode);
        ASSERT_TRUE(connection) << errorDescription(lastError()).toStdString();
        // The sizes lie on either side of the 100-byte block, with an empty file at one end and
        // 50,000 blocks at the other.
        for (const qsizetype size : {0, 1, 99, 100, 101, 5'000'000}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " size " << size);
            const QByteArray bytes = randomBytes(size);
            // Mode and size are part of the name, so a file left by an earlier round cannot pass
            // for this one.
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
    // The name was given without a folder, so the file must land in the directory entered before.
    EXPECT_EQ(readFile(server.file(QStringLiteral("up/here.jpg"))), "jpeg");

    EXPECT_FALSE(connection->setCurrentDirectory(QStringLiteral("missing")));
    // This code means that the server itself refused; its own words are then in
    // lastResponseInfo(), here a 550 reply.
    EXPECT_EQ(lastError(), ErrInternetExtendedError);
    EXPECT_TRUE(lastResponseInfo().startsWith(QStringLiteral("550")))
        << lastResponseInfo().toStdString();
    // A refused change leaves the session open and in the directory it was in.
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
    // Each row breaks one thing and leaves the rest valid, so the error can only come from that.
    // The last row matters because a line break ends an FTP command: what follows it would reach
    // the server as a command of its own.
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
    // This file is the witness: if either name below got through with its line break, the server
    // would read a second command and delete it.
    testing_support::writeFile(server.file(QStringLiteral("keep.txt")), "keep");
    auto connection = logIn(server);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("a.jpg\r\nDELE keep.txt")));
    EXPECT_EQ(lastError(), ErrInvalidParameter);
    // A bare line feed must be refused as well, not only the pair of carriage return and line
    // feed.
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
        // Ten times the amount after which the server drops, so the cut falls well inside the
        // upload.
        const QByteArray bytes = randomBytes(3'000'000);
        EXPECT_FALSE(uploadInBlocks(*file, bytes));
        const std::uint32_t error = lastError();
        // Which of the two shows up depends on how the broken connection reaches the socket, so
        // either is accepted.
        EXPECT_TRUE(error == ErrInternetConnectionAborted || error == ErrInternetConnectionReset)
            << error;
        // What the server kept is a true start of the file, cut short.
        const QByteArray kept = readFile(server.file(QStringLiteral("cut.bin")));
        EXPECT_TRUE(QFileInfo::exists(server.file(QStringLiteral("cut.bin"))));
        // The server may have taken in more than the limit by the time it drops, so the size is
        // only bounded from both sides.
        EXPECT_GE(kept.size(), 300'000);
        EXPECT_LT(kept.size(), bytes.size());
        // The size alone would not show a gap or bytes out of order; being a true start of the
        // file does.
        EXPECT_TRUE(bytes.startsWith(kept));
    }
}

TEST(FtpConnection, ClosingTheSessionStopsAnOpenFile) {
    FtpServer server;
    auto connection = logIn(server);
    ASSERT_TRUE(connection);
    auto file = connection->openFileForWriting(QStringLiteral("stopped.bin"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("abc", 3));
    // A session carries one transfer at a time, so a second file is refused while the first is
    // open, even though that one is only waiting for more data.
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("second.bin")));
    EXPECT_EQ(lastError(), ErrFtpTransferInProgress);

    // The file object outlives the session here. Its later calls must fail cleanly and report a
    // cancelled operation.
    connection->close();
    EXPECT_FALSE(file->write("def", 3));
    EXPECT_EQ(lastError(), ErrInternetOperationCancelled);
    // The upload never received the server's verdict, so closing the file cannot report success.
    EXPECT_FALSE(file->close());
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("after.bin")));
    // A session closed by its owner gives this error; one that broke down gives
    // ErrInternetConnectionAborted, as the timeout tests show.
    EXPECT_EQ(lastError(), ErrInternetIncorrectHandleState);
}

TEST(FtpConnection, WorksOverIpv6Loopback) {
    // The probe listens only to find out whether the machine has an IPv6 loopback; it is gone, and
    // its port free, when the statement ends.
    if (QTcpServer probe; !probe.listen(QHostAddress::LocalHostIPv6))
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    FtpServer::Options options;
    options.host = "::1";
    FtpServer server(options);
    // The classic PORT and PASV forms have room for an IPv4 address only, so each mode has to open
    // its data connection in another way here.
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

namespace {

// A server that follows a script on its one connection, for the misbehaviour no real server
// can be asked for: replies that never end, trickle in or come late. It runs on a thread with
// blocking sockets, since the client blocks the test's own thread.
class ScriptedServer {
public:
    using Script = std::function<void(ScriptedServer &)>;

    explicit ScriptedServer(Script script) {
        // Listening starts before the thread does, so port() is valid as soon as the object
        // exists, and a client may connect before the thread reaches accept.
        const testing_support::LoopbackListener listening = testing_support::listenOnLoopback(1);
        listener_ = listening.descriptor;
        port_ = listening.port;
        thread_ = std::thread([this, script = std::move(script)] {
            connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Accept gives a negative result when the listener is shut down with no client; the
            // script is then skipped.
            if (connection_ >= 0) script(*this);
        });
    }

    ~ScriptedServer() {
        ::shutdown(listener_, SHUT_RDWR);
        // Shutting down wakes a thread blocked in a read while its descriptor stays valid.
        if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
        if (data_ >= 0) ::shutdown(data_, SHUT_RDWR);
        // The thread must be over before the descriptors are closed, as a closed number could be
        // handed to another socket while the thread still used it.
        if (thread_.joinable()) thread_.join();
        for (const int descriptor : {listener_, connection_, data_, dataListener_})
            if (descriptor >= 0) ::close(descriptor);
    }

    quint16 port() const { return port_; }
    // The command lines the client sent, once the script has ended.
    std::vector<std::string> commands() {
        // The list is written by the server's thread, so it is read only after that thread has
        // ended. The call therefore blocks as long as the client keeps the script waiting.
        if (thread_.joinable()) thread_.join();
        return commands_;
    }

    // For the script: false once the client has gone.
    bool send(std::string_view text) {
        // MSG_NOSIGNAL turns a write to a vanished client into an error; without it the signal
        // would end the whole test program. An empty text sends nothing and counts as sent, which
        // lets a script row stay silent.
        return ::send(connection_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // The next command line without its CR LF; empty once the client has gone.
    std::string readLine() {
        std::string line;
        char c = 0;
        // Reading byte by byte leaves whatever follows the line in the socket for the next call. A
        // line cut off by the client's leaving is neither returned nor recorded.
        while (::recv(connection_, &c, 1, 0) == 1) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                commands_.push_back(line);
                return line;
            }
            line += c;
        }
        return {};
    }
    // Answers commands the way a real server does until the script's command comes.
    bool serveUntil(std::string_view verb) {
        for (;;) {
            const std::string line = readLine();
            if (line.empty()) return false;
            // Tested before the standard answers, so the awaited command is left unanswered and
            // the script decides what to reply. Waiting for "CWD", for example, answers the login
            // and returns when CWD arrives.
            if (line.starts_with(verb)) return true;
            if (line.starts_with("USER"))
                send("331 password please\r\n");
            else if (line.starts_with("PASS"))
                send("230 logged in\r\n");
            else if (line.starts_with("TYPE"))
                send("200 binary\r\n");
            else if (line.starts_with("PASV"))
                send(passiveReply());
            else
                send("502 not here\r\n");
        }
    }
    // Takes the data connection of a passive upload and reads it to its end.
    std::size_t receiveUpload() {
        // Needs a PASV answered beforehand, because passiveReply() opens the socket that is
        // accepted on here.
        data_ = ::accept4(dataListener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::size_t total = 0;
        char chunk[65536];
        // Ends when the client closes its side of the data connection, which is how an FTP upload
        // in stream mode marks the end of the file.
        for (ssize_t got; (got = ::recv(data_, chunk, sizeof chunk, 0)) > 0;)
            total += static_cast<std::size_t>(got);
        return total;
    }

private:
    std::string passiveReply() {
        dataListener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the system picks a free one at bind; getsockname() then tells
        // which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(dataListener_, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(dataListener_, 1);
        ::getsockname(dataListener_, reinterpret_cast<sockaddr *>(&address), &length);
        const int port = ntohs(address.sin_port);
        // The reply carries the port as two numbers, high byte first: port 50000 is sent as
        // 195,80, since 195 * 256 + 80 = 50000.
        return "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + ',' +
               std::to_string(port % 256) + ")\r\n";
    }

    // A value of -1 marks a socket that was never opened, which the destructor passes over.
    int listener_ = -1;
    int connection_ = -1;
    int dataListener_ = -1;
    int data_ = -1;
    quint16 port_ = 0;
    std::vector<std::string> commands_;
    std::thread thread_;
};

// Short, so that the tests which run into the timeout end soon; the scripts' delays are measured
// against it.
constexpr int ShortTimeoutMs = 1000;

std::unique_ptr<FtpConnection> logInTo(const ScriptedServer &server) {
    return FtpConnection::open(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"),
                               QStringLiteral("p"), FtpMode::Passive, ShortTimeoutMs);
}

// A greeting that, done right, opens the session; the client must give up long before.
void greetThenServe(ScriptedServer &server, const std::function<bool()> &greeting) {
    // The greeting reports false once the client has hung up, and then nothing more is sent.
    if (greeting() && server.send("220 ready at last\r\n")) server.serveUntil("QUIT");
}

} // namespace

TEST(FtpConnection, GivesUpOnRepliesThatNeverEnd) {
    struct Row {
        const char *what;
        std::function<bool(ScriptedServer &)> greeting;
        std::uint32_t error;
    };
    const Row rows[] = {
        {"endless continuation lines",
         [](ScriptedServer &server) {
             // The dash after the code opens a reply of several lines, which ends only at a line
             // with "220" and a space.
             bool open = server.send("220-Welcome\r\n");
             // At 30 bytes a line this comes to about 12 MB, so the client has to stop on the
             // amount received; the loop ends early once it hangs up.
             for (int i = 0; open && i < 400'000; ++i)
                 open = server.send("220-and there is more to say\r\n");
             return open;
         },
         ErrInternetInvalidServerResponse},
        {"a line trickled a byte at a time",
         [](ScriptedServer &server) {
             bool open = server.send("220-Welcome, ");
             // Each byte comes well within the timeout; the whole line never does.
             for (int i = 0; open && i < 6 * ShortTimeoutMs / 20; ++i) {
                 // There are 300 bytes, 20 ms apart: six seconds for one line against a timeout of
                 // one. A timer started afresh by each byte would not run out.
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                 open = server.send("z");
             }
             return open && server.send("\r\n");
         },
         ErrInternetTimeout},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server(
            [&row](ScriptedServer &s) { greetThenServe(s, [&] { return row.greeting(s); }); });
        EXPECT_FALSE(logInTo(server));
        EXPECT_EQ(lastError(), row.error) << errorDescription(lastError()).toStdString();
        // The client must not send a command before the greeting is complete, so the server has
        // seen none.
        EXPECT_TRUE(server.commands().empty());
    }
}

TEST(FtpConnection, ATimeoutOrABrokenReplyEndsTheSession) {
    struct Row {
        const char *what;
        std::string_view replyNow;   // the answer to CWD, sent at once
        std::string_view replyLater; // sent only when another command comes
        std::uint32_t error;
    };
    const Row rows[] = {
        {"no reply in time", "", "250 late\r\n", ErrInternetTimeout},
        {"a preliminary reply", "150 working on it\r\n", "250 done\r\n",
         ErrInternetInvalidServerResponse},
        {"a reply without a code", "okay\r\n", "", ErrInternetInvalidServerResponse},
        {"the server closing", "421 going down\r\n", "", ErrInternetExtendedError},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedServer server([&row](ScriptedServer &s) {
            // An empty answer counts as sent, so in the first row the script goes on to the next
            // read and the client is left waiting for its reply.
            if (!s.send("220 ready\r\n") || !s.serveUntil("CWD") || !s.send(row.replyNow)) return;
            // Only a client that went on regardless reads what comes now.
            if (s.readLine().empty()) return;
            // The late reply comes first and the true answer to the new command after it. A client
            // that kept the session would take the late one as the answer and stay one reply
            // behind from then on.
            s.send(row.replyLater);
            s.send("257 \"/where\"\r\n");
            s.serveUntil("QUIT");
        });
        auto connection = logInTo(server);
        ASSERT_TRUE(connection) << errorDescription(lastError()).toStdString();
        EXPECT_FALSE(connection->setCurrentDirectory(QStringLiteral("slow")));
        EXPECT_EQ(lastError(), row.error) << errorDescription(lastError()).toStdString();
        EXPECT_FALSE(connection->isOpen());
        // Once replies and commands may be out of step the session cannot be used, so even a plain
        // query has to fail.
        EXPECT_FALSE(connection->currentDirectory());
        EXPECT_EQ(lastError(), ErrInternetConnectionAborted);
        // Releasing the client ends the script's read; commands() would otherwise wait for it.
        connection.reset();
        // CWD being the last command shows that the failed query sent nothing, and that the client
        // did not say QUIT on a broken session either.
        EXPECT_EQ(server.commands().back(), "CWD slow");
    }
}

TEST(FtpConnection, AVerdictThatComesTooLateEndsTheSessionBeforeTheNextUpload) {
    ScriptedServer server([](ScriptedServer &s) {
        if (!s.send("220 ready\r\n") || !s.serveUntil("STOR") || !s.send("150 go ahead\r\n"))
            return;
        // The server takes the whole upload and then says nothing until another command arrives,
        // so the client runs into its timeout while waiting for the verdict.
        s.receiveUpload();
        if (s.readLine().empty()) return;
        s.send("226 late\r\n");
        s.serveUntil("QUIT");
    });
    auto connection = logInTo(server);
    ASSERT_TRUE(connection);
    auto first = connection->openFileForWriting(QStringLiteral("first.bin"));
    ASSERT_TRUE(first);
    // The data itself is delivered, but an upload without the server's confirmation counts as
    // failed.
    ASSERT_TRUE(uploadInBlocks(*first, "first") == false);
    EXPECT_EQ(lastError(), ErrInternetTimeout);
    EXPECT_FALSE(connection->openFileForWriting(QStringLiteral("second.bin")));
    EXPECT_EQ(lastError(), ErrInternetConnectionAborted);
    connection.reset();
    const auto commands = server.commands();
    // A second STOR would have been met by the late 226 and could have taken the first file's
    // verdict for its own.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string &line) { return line.starts_with("STOR"); }),
              1);
}

TEST(FtpConnection, ASlowServerGetsTheWholeFileWhileEventsRun) {
    FtpServer::Options options;
    options.readBytesPerSecond = 1'000'000;
    FtpServer server(options);
    // The server reads in bursts up to two seconds apart.
    auto connection = FtpConnection::open(server.host(), server.port(), server.user(),
                                          server.password(), FtpMode::Passive, 3000);
    ASSERT_TRUE(connection);
    // Twice the timeout's worth at the server's pace.
    const QByteArray bytes = randomBytes(6'000'000);
    // At 1 MB a second the upload takes about six seconds against a timeout of three. It can
    // succeed only if the timeout limits a wait without progress and not the transfer as a whole.
    auto file = connection->openFileForWriting(QStringLiteral("slow.bin"));
    ASSERT_TRUE(file);
    int waits = 0;
    file->setWhileWaiting([&waits] { ++waits; });
    EXPECT_TRUE(uploadInBlocks(*file, bytes)) << errorDescription(lastError()).toStdString();
    // Shows that the client did have to wait and that the callback ran meanwhile.
    EXPECT_GT(waits, 0);
    EXPECT_EQ(readFile(server.file(QStringLiteral("slow.bin"))), bytes);
    EXPECT_TRUE(connection->isOpen());
}

TEST(FtpConnection, ClosingTheSessionWhileAnUploadWaitsCancelsIt) {
    FtpServer::Options options;
    options.readBytesPerSecond = 500'000;
    FtpServer server(options);
    auto connection = FtpConnection::open(server.host(), server.port(), server.user(),
                                          server.password(), FtpMode::Passive, ShortTimeoutMs);
    ASSERT_TRUE(connection);
    auto file = connection->openFileForWriting(QStringLiteral("cancelled.bin"));
    ASSERT_TRUE(file);
    // What a Cancel button does when the wait lets it run.
    file->setWhileWaiting([&connection] { connection->close(); });
    // At 500,000 bytes a second this would take 80 seconds, far more than can be sent off without
    // waiting, so the callback is sure to run in the middle of the upload.
    const QByteArray bytes = randomBytes(40'000'000);
    EXPECT_FALSE(uploadInBlocks(*file, bytes));
    // The session is closed from inside the wait of one of its own files; that must come out as a
    // cancel and not as a timeout or a lost connection.
    EXPECT_EQ(lastError(), ErrInternetOperationCancelled);
    EXPECT_FALSE(connection->isOpen());
}

TEST(FtpConnection, AFullDiskOnTheServerIsReportedInTheServersWords) {
    FtpServer::Options options;
    options.fileSizeLimit = 1'000'000;
    FtpServer server(options);
    // The smaller file goes only a little past the limit, so most of it may be on its way when the
    // refusal comes; the larger one is still being sent, and the client must look for the server's
    // reply after its write fails.
    for (const qsizetype size : {1'500'000, 30'000'000}) {
        SCOPED_TRACE(size);
        auto connection = logIn(server, FtpMode::Passive);
        ASSERT_TRUE(connection);
        auto file = connection->openFileForWriting(QStringLiteral("full.bin"));
        ASSERT_TRUE(file);
        EXPECT_FALSE(uploadInBlocks(*file, randomBytes(size)));
        EXPECT_EQ(lastError(), ErrInternetExtendedError)
            << errorDescription(lastError()).toStdString();
        // The server's refusal, not a reset connection.
        EXPECT_TRUE(lastResponseInfo().startsWith(QStringLiteral("426")))
            << lastResponseInfo().toStdString();
        // The text meant for people has to include the server's own reply, since the error code
        // alone says only that the server refused.
        EXPECT_TRUE(errorDescription(lastError()).contains(lastResponseInfo()));
    }
}

TEST(FtpConnection, EveryWaitOnASilentServerRunsTheCallersEventsAndEndsWhenTheyCancel) {
    // The server falls silent at one step; the session's own timeout is far off.
    struct Row {
        const char *step;
        FtpMode mode;
        ScriptedServer::Script script;
        std::function<bool(FtpConnection &)> stepThatWaits; // null: the login itself waits
    };
    // The script returns with CWD unanswered, but the connection stays open until the server
    // object goes, so the client meets silence and not a closed socket.
    const auto untilCwd = [](ScriptedServer &s) { s.send("220 ready\r\n") && s.serveUntil("CWD"); };
    const Row rows[] = {
        {"the greeting", FtpMode::Passive, [](ScriptedServer &) {}, nullptr},
        {"a command's reply", FtpMode::Passive, untilCwd,
         [](FtpConnection &c) { return c.setCurrentDirectory(QStringLiteral("slow")); }},
        {"the data connection of an active upload", FtpMode::Active,
         [](ScriptedServer &s) {
             // In active mode the client announces its port with PORT, which serveUntil() does not
             // answer, so the script accepts it itself and goes on to STOR.
             if (s.send("220 ready\r\n") && s.serveUntil("PORT") && s.send("200 ok\r\n") &&
                 s.serveUntil("STOR"))
                 s.send("150 go ahead\r\n"); // and it never connects back
         },
         [](FtpConnection &c) {
             return c.openFileForWriting(QStringLiteral("never.bin")) != nullptr;
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        ScriptedServer server(row.script);
        // The program's events run meanwhile; after a while one of them cancels.
        bool armed = !row.stepThatWaits;
        int waits = 0;
        // Returns true for the first 19 counted calls and false on the 20th, which is the cancel.
        const auto keepWaiting = [&] { return !armed || ++waits < 20; };
        auto connection = FtpConnection::open(QStringLiteral("127.0.0.1"), server.port(),
                                              QStringLiteral("u"), QStringLiteral("p"), row.mode,
                                              FtpConnection::DefaultTimeoutMs, keepWaiting);
        if (row.stepThatWaits) {
            ASSERT_TRUE(connection) << errorDescription(lastError()).toStdString();
            armed = true;
            EXPECT_FALSE(row.stepThatWaits(*connection));
            // A cancelled wait leaves a reply outstanding, so the session ends with it.
            EXPECT_FALSE(connection->isOpen());
        } else {
            EXPECT_FALSE(connection);
        }
        // Exactly 20 means that the wait kept calling back through the silence and did not ask
        // again after the refusal.
        EXPECT_EQ(waits, 20);
        EXPECT_EQ(lastError(), ErrInternetOperationCancelled)
            << errorDescription(lastError()).toStdString();
    }
}
