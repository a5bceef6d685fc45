// The baby monitor's FTP client against a real FTP server on loopback: the status texts of an
// upload in their order, beeps, a wrong password, a missing folder, an unreadable local file
// and a stop in the middle of a transfer.
#include "monitor/Internet.h"
#include "common/programsettings/ProgramSettings.h"
#include "tests/monitor/lunet/LunetFixture.h"
#include "tests/support/FtpServer.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lunet_tests;
using testing_support::FtpServer;

namespace {

// An FTP client that records what it tells the user: each status text in order, and the number of
// beeps. Its callbacks hold a pointer to this object, so a Client must stay where it was made and
// not be copied.
struct Client {
    Client()
        : internet([this](const QString &text) { texts << text; }) {
        internet.Beep = [this] { ++beeps; };
    }
    void connect(const FtpServer &server, const QString &password) {
        internet.FtpConnect(server.host(), server.port(), server.user(), password);
    }
    // The texts and the beep count are declared before the client, so they are built before it and
    // destroyed after it. A text sent while the client is being destroyed still has a list to go
    // to.
    QStringList texts;
    int beeps = 0;
    monitor::Internet internet;
};

} // namespace

class LunetInternet : public ::testing::Test {
protected:
    // The client's beeps depend on stored settings, so each test starts from a store of its own.
    void SetUp() override { testing_support::isolateSettings(); }
    testing_support::TempFolder folder_;
};

// The sizes cover the block edges: 250 bytes are two full blocks and a rest of 50, 300 are exactly
// three blocks, and 0 has no block at all but must still succeed and leave an empty file.
TEST_F(LunetInternet, UploadsInHundredByteBlocksWithTheirTexts) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    for (const int size : {250, 300, 0}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = testing_support::randomBytes(size);
        const QString local = folder_.file(QStringLiteral("local.jpg"));
        testing_support::writeFile(local, bytes);
        Client client;
        client.connect(server, server.password());
        ASSERT_TRUE(client.internet.Connected());
        EXPECT_TRUE(client.internet.FtpUploadFile(local, QStringLiteral("webcam.jpg")));
        EXPECT_EQ(client.internet.BytesSent(), size);
        client.internet.FtpDisconnect();
        // Uploads this small show no progress text between the connection and the final count.
        const QStringList expected{"Connecting... " + server.host(), "Connected",
                                   programsettings::SignedNumberText(size), "File Transfered.",
                                   "End Transfering"};
        EXPECT_EQ(client.texts, expected);
        // Each round writes to the same remote name, so this also shows that a shorter upload
        // replaces the longer one before it: nothing of the 300 bytes may remain after the empty
        // file.
        EXPECT_EQ(testing_support::readFile(server.file(QStringLiteral("webcam.jpg"))), bytes);
    }
}

// 40000050 bytes are 400000 whole blocks and a rest of 50. Progress is told in whole blocks, so
// the rest appears only in the final count.
TEST_F(LunetInternet, ALargeUploadShowsItsProgressInWholeBlocks) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QByteArray bytes = testing_support::randomBytes(40000050);
    Client client;
    client.connect(server, server.password());
    client.texts.clear();
    ASSERT_TRUE(client.internet.FtpUploadBytes(bytes, QStringLiteral("large.bin")));
    // At least one progress text has to come before the two closing ones, or the loop below would
    // check nothing.
    ASSERT_GE(client.texts.size(), 3);
    EXPECT_EQ(client.texts.mid(client.texts.size() - 2),
              (QStringList{" 40000050", "File Transfered."}));
    qint64 previous = 0;
    for (const QString &text : client.texts.mid(0, client.texts.size() - 2)) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(text.startsWith(QStringLiteral("Transfering: ")));
        ASSERT_TRUE(text.endsWith(QStringLiteral(" bytes")));
        // The opening words take 13 characters and the closing word with its space 6, together 19.
        // "Transfering: 1200 bytes" has 23 characters, so the 4 from position 13 are read: 1200.
        const qint64 sent = text.mid(13, text.size() - 19).toLongLong();
        EXPECT_EQ(sent % 100, 0);
        // Starting from 0 and strictly rising, so neither an empty first step nor the same count
        // told twice passes.
        EXPECT_GT(sent, previous);
        previous = sent;
    }
    EXPECT_EQ(testing_support::readFile(server.file(QStringLiteral("large.bin"))), bytes);
}

// Both switches must be on for a beep. A missing FTP/BEEP counts as on, but a stored one must be
// exactly YES: the lower-case yes gives silence.
TEST_F(LunetInternet, BeepsFollowBothSwitches) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    const QString local = folder_.file(QStringLiteral("local.jpg"));
    testing_support::writeFile(local, "picture");
    struct Row {
        const char *prefBeep;
        const char *ftpBeep; // nullptr: missing
        int beeps;           // connect and open
    };
    const Row rows[] = {{" 1", nullptr, 2}, {"0", nullptr, 0}, {" 1", "yes", 0}, {" 1", "YES", 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.prefBeep) + (row.ftpBeep ? row.ftpBeep : "-"));
        // A fresh store for each row keeps an FTP/BEEP written by one row from reaching another
        // that needs it missing.
        testing_support::isolateSettings();
        writeSetting(QStringLiteral("PREF"), QStringLiteral("BEEP"), QLatin1String(row.prefBeep));
        if (row.ftpBeep)
            writeSetting(QStringLiteral("FTP"), QStringLiteral("BEEP"), QLatin1String(row.ftpBeep));
        Client client;
        client.connect(server, server.password());
        client.internet.FtpUploadFile(local, QStringLiteral("beep.jpg"));
        EXPECT_EQ(client.beeps, row.beeps);
    }
}

TEST_F(LunetInternet, FailuresAreToldAndNothingHalfIsClaimed) {
    FtpServer server;
    ASSERT_TRUE(server.isRunning());
    server.makeFolder(QStringLiteral("up"));
    {
        SCOPED_TRACE("wrong password");
        Client client;
        client.connect(server, QStringLiteral("wrong"));
        EXPECT_FALSE(client.internet.Connected());
        // The first text is the connection attempt, the second the plain failure, the third the
        // reason.
        ASSERT_GE(client.texts.size(), 3);
        EXPECT_EQ(client.texts[1], QStringLiteral("Cannot connect to FTP Server"));
        EXPECT_TRUE(client.texts[2].startsWith(QStringLiteral("Error:")));
        // "Error:" alone is 6 characters, so a longer text has a reason after it.
        EXPECT_GT(client.texts[2].size(), 6);
        // A failed connection beeps whatever PREF/BEEP says.
        EXPECT_EQ(client.beeps, 1);
    }
    {
        SCOPED_TRACE("missing folder, unreadable file");
        Client client;
        client.connect(server, server.password());
        EXPECT_FALSE(client.internet.SetCurrentDirectory(QStringLiteral("nowhere")));
        // A refused folder must leave the connection usable, so the next change of folder succeeds
        // on the same client.
        EXPECT_TRUE(client.internet.SetCurrentDirectory(QStringLiteral("up")));
        client.texts.clear();
        EXPECT_FALSE(client.internet.FtpUploadFile(folder_.file(QStringLiteral("missing.jpg")),
                                                   QStringLiteral("missing.jpg")));
        EXPECT_FALSE(client.texts.contains(QStringLiteral("File Transfered.")));
        ASSERT_FALSE(client.texts.isEmpty());
        EXPECT_TRUE(client.texts.last().startsWith(QStringLiteral("Error:")));
        EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("up/missing.jpg"))));
    }
    {
        SCOPED_TRACE("unreachable server");
        Client client;
        // Port 1 on loopback stands for a server that does not answer. The upload tried afterwards
        // must fail with an error text as well, not wait for a connection.
        client.internet.FtpConnect(QStringLiteral("127.0.0.1"), 1, QStringLiteral("u"),
                                   QStringLiteral("p"));
        EXPECT_FALSE(client.internet.Connected());
        EXPECT_FALSE(client.internet.FtpUploadBytes("x", QStringLiteral("x.jpg")));
        EXPECT_TRUE(client.texts.last().startsWith(QStringLiteral("Error:")));
    }
}

// At 400000 bytes a second the server needs about 10 seconds for the 4194304 bytes, so a stop
// after 200 ms falls well inside the transfer.
TEST_F(LunetInternet, AStopMidTransferEndsItBetweenBlocks) {
    FtpServer::Options slow;
    slow.readBytesPerSecond = 400000;
    FtpServer server(slow);
    ASSERT_TRUE(server.isRunning());
    Client client;
    client.connect(server, server.password());
    ASSERT_TRUE(client.internet.Connected());
    const QByteArray bytes = testing_support::randomBytes(4 * 1024 * 1024);
    bool stopAsked = false;
    QTimer stop;
    stop.setSingleShot(true);
    // The upload call blocks, so this timer can only fire because the client handles pending
    // events between blocks. The state is read before the disconnect, which ends the transfer.
    QObject::connect(&stop, &QTimer::timeout, [&] {
        stopAsked = client.internet.Transferring();
        client.internet.FtpDisconnect();
    });
    stop.start(200);
    EXPECT_FALSE(client.internet.FtpUploadBytes(bytes, QStringLiteral("big.bin")));
    EXPECT_TRUE(stopAsked);
    EXPECT_FALSE(client.internet.Transferring());
    EXPECT_FALSE(client.internet.Connected());
    EXPECT_FALSE(client.texts.contains(QStringLiteral("File Transfered.")));
    EXPECT_EQ(client.texts.last(), QStringLiteral("End Transfering"));
    // A partial file may stay on the server; a file that was never created has size 0 and passes
    // too.
    EXPECT_LT(QFile(server.file(QStringLiteral("big.bin"))).size(), bytes.size());
}
