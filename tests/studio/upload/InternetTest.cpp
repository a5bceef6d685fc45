/*
 * Tests the FTP functions below the upload window: connect, upload, disconnect and the progress
 * they report. They share namespace-wide state, namely the connection, the open remote file, the
 * mode, the percentage and one progress text that also carries errors. Each test therefore
 * connects before it uploads and reads the text before a later call replaces it. Uploads block but
 * let events run, which is how a timer can watch or cancel one from inside.
 */
#include "studio/upload/Internet.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace Internet = studio::Internet;
using testing_support::FtpServer;
using testing_support::randomBytes;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// An empty password stands for the server's right one, so a table row needs to name a password
// only when it should be refused.
void connectTo(const FtpServer &server, const QString &password = {}) {
    Internet::FtpConnect(server.host(), static_cast<std::int16_t>(server.port()), server.user(),
                         password.isEmpty() ? server.password() : password);
}

// Runs every time the upload lets events run, as the progress window's timer does.
class ProgressWatcher {
public:
    ProgressWatcher() {
        // Zero makes the timer fire whenever events are handled, so the texts are sampled as often
        // as the upload allows, with repeats.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { texts << Internet::UploadProgressText; });
        timer_.start();
    }
    QStringList texts;

private:
    // Declared after texts and so destroyed before it; the timer cannot append to a list that is
    // already gone.
    QTimer timer_;
};

} // namespace

TEST(Internet, UploadsFilesWholeInBothModes) {
    FtpServer server;
    TempFolder local;
    for (const inet::FtpMode mode : {inet::FtpMode::Active, inet::FtpMode::Passive}) {
        // Set before connecting, so the whole session runs in this mode.
        Internet::FtpConnectMode = mode;
        connectTo(server);
        ASSERT_EQ(Internet::UploadProgressText, "Connected");
        // The empty file must still end at 100 percent. 99, 100 and 101 lie around the 100-byte
        // multiples that progress is reported in, where a short last block could be lost or sent
        // twice.
        for (const qsizetype size : {0, 1, 99, 100, 101, 5'000'000}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " size " << size);
            const QString name = QStringLiteral("m%1-%2.jpg").arg(int(mode)).arg(size);
            const QByteArray bytes = randomBytes(size);
            writeFile(local.file(name), bytes);
            EXPECT_TRUE(Internet::FtpUploadFile(local.file(name), name));
            EXPECT_EQ(Internet::UploadProgressText, "File Transfered.");
            EXPECT_EQ(Internet::UploadPercent, 100);
            EXPECT_EQ(readFile(server.file(name)), bytes);
        }
        Internet::FtpDisconnect();
        EXPECT_EQ(Internet::UploadProgressText, "FTP Connection Closed.");
    }
    // The mode outlives the test, so it is put back for the ones that follow.
    Internet::FtpConnectMode = inet::FtpMode::Active;
}

TEST(Internet, ReportsProgressOfLargeFilesWithoutOverflow) {
    FtpServer server;
    TempFolder local;
    // 30 MB: sent x 100 no longer fits 32 bits.
    const QByteArray bytes = randomBytes(30'000'000);
    // The product passes 2,147,483,647, the largest signed 32-bit value, once 21,474,837 bytes are
    // sent, so over a quarter of this upload lies beyond it.
    writeFile(local.file("large.bin"), bytes);
    connectTo(server);
    ProgressWatcher watcher;
    ASSERT_TRUE(Internet::FtpUploadFile(local.file("large.bin"), "large.bin"));
    Internet::FtpDisconnect();
    EXPECT_EQ(readFile(server.file("large.bin")).size(), bytes.size());
    EXPECT_EQ(Internet::UploadPercent, 100);

    // The spacing has to match the program's text exactly, or the filter below finds nothing.
    static const QRegularExpression progress("^Transfering: (\\d+) bytes  of30000000 bytes$");
    const QStringList seen = watcher.texts.filter(progress);
    // Without this check the loop would pass having compared nothing.
    ASSERT_FALSE(seen.isEmpty()) << watcher.texts.join(" | ").toStdString();
    qint64 previous = 0;
    for (const QString &text : seen) {
        const qint64 sent = progress.match(text).captured(1).toLongLong();
        EXPECT_EQ(sent % 100, 0) << text.toStdString();
        // Equal values are allowed because the watcher can sample the same text twice; a negative
        // or smaller number would show an overflow.
        EXPECT_GE(sent, previous);
        previous = sent;
    }
}

TEST(Internet, FailuresLeaveAClearTextAndNoStrayFile) {
    FtpServer server;
    TempFolder local;
    writeFile(local.file("a.jpg"), randomBytes(250));
    struct Row {
        const char *scenario;
        QString password;
        QString localFile;
        QString textStart;
    };
    const Row rows[] = {
        {"wrong password", "wrong", local.file("a.jpg"), "Error:The login request was denied"},
        {"unreadable local file", "", local.file("absent.jpg"),
         "Error:Cannot open the local file " + local.file("absent.jpg")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        connectTo(server, row.password);
        // Kept because, after a refused login, the upload attempt replaces the login error with
        // its own complaint about having no connection.
        const QString afterConnect = Internet::UploadProgressText;
        EXPECT_FALSE(Internet::FtpUploadFile(row.localFile, "a.jpg"));
        // A null connection means the login failed, so the text saved after connecting is the one
        // to judge; otherwise the upload's own text is.
        const QString text = Internet::FtpConnection ? Internet::UploadProgressText : afterConnect;
        EXPECT_TRUE(text.startsWith(row.textStart)) << text.toStdString();
        EXPECT_FALSE(Internet::UploadProgressText.contains(server.password()));
        EXPECT_FALSE(QFile::exists(server.file("a.jpg")));
        // Also called after the refused login, so disconnecting without a connection has to be
        // harmless.
        Internet::FtpDisconnect();
    }
    // Code 0 has no message, which leaves the bare prefix.
    Internet::ShowInternetError(0);
    EXPECT_EQ(Internet::UploadProgressText, "Error:");
}

TEST(Internet, ServerDroppingMidTransferIsAnError) {
    FtpServer::Options options;
    // A tenth of the file, so the connection breaks well inside the transfer.
    options.dropAfterBytes = 100'000;
    FtpServer server(options);
    TempFolder local;
    const QByteArray bytes = randomBytes(1'000'000);
    writeFile(local.file("cut.bin"), bytes);
    connectTo(server);
    EXPECT_FALSE(Internet::FtpUploadFile(local.file("cut.bin"), "cut.bin"));
    EXPECT_TRUE(Internet::UploadProgressText.startsWith("Error:The connection with the server"))
        << Internet::UploadProgressText.toStdString();
    // The failed upload must leave the local file as it was.
    EXPECT_EQ(readFile(local.file("cut.bin")), bytes);
    Internet::FtpDisconnect();
}

TEST(Internet, DisconnectWhileEventsRunCancelsTheUpload) {
    FtpServer server;
    TempFolder local;
    writeFile(local.file("big.bin"), randomBytes(20'000'000));
    connectTo(server);
    // The Cancel button's handler, run from inside the upload.
    QTimer cancel;
    // There is one attempt only: if the remote file were not open at the first event handled,
    // nothing would be cancelled and the upload would succeed.
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (Internet::FtpRemoteFile) Internet::FtpDisconnect();
    });
    cancel.start(0);
    EXPECT_FALSE(Internet::FtpUploadFile(local.file("big.bin"), "big.bin"));
    EXPECT_TRUE(Internet::UploadProgressText.startsWith("Error:The operation was cancelled"))
        << Internet::UploadProgressText.toStdString();
    // The handler's disconnect closed the session as well as the file, so the next upload needs a
    // new connect.
    EXPECT_FALSE(Internet::FtpConnection);
    // A later upload without a new connection fails plainly.
    EXPECT_FALSE(Internet::FtpUploadFile(local.file("big.bin"), "again.bin"));
    EXPECT_TRUE(Internet::UploadProgressText.contains("no open FTP connection"));
}

// A server whose disk fills up says so; the text shows its reply, not a reset connection.
TEST(Internet, AFullDiskOnTheServerIsToldInTheServersWords) {
    FtpServer::Options options;
    // Far below the 20,000,000 bytes sent, so the server refuses while the client is still
    // writing.
    options.fileSizeLimit = 500'000;
    FtpServer server(options);
    TempFolder local;
    writeFile(local.file("big.jpg"), randomBytes(20'000'000));
    connectTo(server);
    EXPECT_FALSE(Internet::FtpUploadFile(local.file("big.jpg"), "big.jpg"));
    EXPECT_TRUE(Internet::UploadProgressText.startsWith("Error:The server refused the request."))
        << Internet::UploadProgressText.toStdString();
    // The line break before the code shows that the server's reply stands on a line of its own
    // below the general message.
    EXPECT_TRUE(Internet::UploadProgressText.contains("\r\n426 "))
        << Internet::UploadProgressText.toStdString();
    Internet::FtpDisconnect();
}
