// The downloader against Debian's nginx for whole files, and against a server of the test's
// own for the answers nginx never gives: a header split over blocks, chunks, a body cut short
// or running long, a reset and silence. Files are compared byte for byte.
#include "controls/update/ctlWSDownloader.h"
#include "platform/socket/Winsock.h"
#include "platform/ui/Label.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusedPort.h"

#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>

using testing_support::NginxServer;
using testing_support::randomBytes;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

// The control's events in the order raised.
struct EventLog {
    explicit EventLog(ctlWSDownloader &control) {
        QObject::connect(&control, &ctlWSDownloader::DownloadStart, [this] { lines << "Start"; });
        QObject::connect(&control, &ctlWSDownloader::DownloadCompleted,
                         [this] { lines << "Completed"; });
        QObject::connect(&control, &ctlWSDownloader::DownloadError, [this] { lines << "Error"; });
    }
    // Either closing event counts, so a wait on this also ends when a download fails, and the
    // comparison of the list then shows which event came.
    bool ended() const { return lines.contains("Completed") || lines.contains("Error"); }
    QStringList lines;
};

// One connection at a time on a loopback port; each answer is a script run once the request
// has arrived whole.
class ScriptedServer {
public:
    using Script = std::function<void(QTcpSocket &peer)>;

    // Port 0 lets the system pick a free port, which port() reports. A new connection replaces
    // peer_, which deletes the previous socket, and empties the request.
    ScriptedServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_.reset(server_.nextPendingConnection());
            request_.clear();
            QObject::connect(peer_.get(), &QTcpSocket::readyRead, [this] {
                request_ += peer_->readAll();
                // The blank line ends a request without a body, however many reads it came in. The
                // script is taken out of script_ before it runs, because sendInBlocks runs an
                // event loop inside it and a further readyRead must not start it again.
                if (request_.endsWith("\r\n\r\n") && script_) std::exchange(script_, {})(*peer_);
            });
        });
    }
    int port() const { return server_.serverPort(); }
    void answerWith(Script script) { script_ = std::move(script); }
    QByteArray request() const { return request_; }
    QTcpSocket *peer() const { return peer_.get(); }

private:
    QTcpServer server_;
    // The socket is also a Qt child of the server. Members are destroyed in reverse order, so the
    // socket goes first and leaves its parent's list; declared above server_, it would be deleted
    // twice.
    std::unique_ptr<QTcpSocket> peer_;
    Script script_;
    QByteArray request_;
};

void resetConnection(QTcpSocket &peer) {
    // Linger switched on with a time of zero makes closing send a reset in place of the normal
    // end. It must be set before abort() closes the descriptor.
    const linger abortive{1, 0};
    ::setsockopt(static_cast<int>(peer.socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                 sizeof(abortive));
    peer.abort();
}

// Sends the pieces one by one, each only after the control has taken the one before, so
// they reach it as separate blocks.
void sendInBlocks(ctlWSDownloader &control, QTcpSocket &peer, const QList<QByteArray> &pieces) {
    for (const QByteArray &piece : pieces) {
        // The spy exists before the write, so the arrival can't slip past it. The wait runs the
        // event loop that both ends share, which is what lets the control read at all. A block not
        // taken marks the test failed, but the remaining pieces still go out.
        QSignalSpy arrived(control.wS, &winsock::Winsock::DataArrival);
        peer.write(piece);
        peer.flush();
        if (!arrived.wait(5000)) ADD_FAILURE() << "the control did not take a block";
    }
}

} // namespace

TEST(ctlWSDownloader, FetchesWholeFilesFromNginx) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.isRunning()) << nginx.failure().toStdString();
    TempFolder local;
    // The sizes run from no body at all to one far larger than a single packet. Each round writes
    // to the same destination, so a download must also replace the file left there.
    for (qsizetype size : {0, 1, 5000, 3'000'000}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = randomBytes(size);
        const QString name = QStringLiteral("files/f%1.bin").arg(size);
        writeFile(nginx.file(name), bytes);
        ctlWSDownloader control;
        EventLog log(control);
        control.DownloadFile("127.0.0.1", nginx.port(), name, local.file("out.bin"), "Tester 1");
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.lines, QStringList({"Start", "Completed"}));
        EXPECT_EQ(readFile(local.file("out.bin")), bytes);
        if (size > 0) {
            EXPECT_EQ(control.pgBar->maximum(), size);
            EXPECT_EQ(control.pgBar->value(), size);
        }
    }
}

TEST(ctlWSDownloader, NotFoundLeavesNoFileAndASecondDownloadStartsAfresh) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.isRunning()) << nginx.failure().toStdString();
    writeFile(nginx.file("there.bin"), "second");
    TempFolder local;
    const QString destination = local.file("out.bin");
    // The older file has to be there first: its absence afterwards shows that the failed download
    // removes what stood at the destination.
    writeFile(destination, "an older file");
    ctlWSDownloader control;
    EventLog log(control);
    control.DownloadFile("127.0.0.1", nginx.port(), "missing.bin", destination, "Tester");
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(log.lines, QStringList({"Start", "Error"}));
    EXPECT_FALSE(QFile::exists(destination));

    // Without clearing, ended() would still find the first Error and the wait would return at
    // once. Using the same control brings out anything the 404 left behind in it.
    log.lines.clear();
    control.DownloadFile("127.0.0.1", nginx.port(), "there.bin", destination, "Tester");
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(log.lines, QStringList({"Start", "Completed"}));
    EXPECT_EQ(readFile(destination), "second");
}

TEST(ctlWSDownloader, SendsItsRequestAndReadsOddAnswers) {
    struct Row {
        const char *scenario;
        QList<QByteArray> blocks; // sent one by one
        bool reset;               // the server resets instead of closing
        QStringList events;
        QByteArray file; // "-" for no file
    };
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    // What counts as a whole body depends on the header. Content-Length 10 with three bytes before
    // the close gives Error and keeps "abc"; Content-Length 2 with three bytes gives Error and no
    // content. Chunks of 3 and 2 make "abcde", and without the chunk of size 0 the close is an
    // Error. With neither header the close itself is the end, so only a reset marks the body as
    // broken.
    const Row rows[] = {
        {"body in the first block",
         {ok + "Content-Length: 6\r\n\r\nabc", "def"},
         false,
         {"Start", "Completed"},
         "abcdef"},
        {"header split over blocks",
         {ok + "Conte", "nt-Length: 5\r\n", "\r\nhel", "lo"},
         false,
         {"Start", "Completed"},
         "hello"},
        {"header names in other case",
         {ok + "CONTENT-length: 2\r\n\r\nhi"},
         false,
         {"Start", "Completed"},
         "hi"},
        {"chunked",
         {ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", "2\r\nde\r\n0\r\n\r\n"},
         false,
         {"Start", "Completed"},
         "abcde"},
        {"chunks without the last",
         {ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"},
         false,
         {"Start", "Error"},
         "abc"},
        {"no Content-Length",
         {ok + "\r\nuntil", " the end"},
         false,
         {"Start", "Completed"},
         "until the end"},
        {"closed short of Content-Length",
         {ok + "Content-Length: 10\r\n\r\nabc"},
         false,
         {"Start", "Error"},
         "abc"},
        {"bytes past Content-Length",
         {ok + "Content-Length: 2\r\n\r\nabc"},
         false,
         {"Start", "Error"},
         "-"},
        {"reset without Content-Length", {ok + "\r\npart"}, true, {"Start", "Error"}, "part"},
        {"closed inside the header", {ok + "Content-"}, false, {"Start", "Error"}, "-"},
        {"not found",
         {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc"},
         false,
         {"Start", "Error"},
         "-"},
    };
    TempFolder local;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        ScriptedServer server;
        ctlWSDownloader control;
        EventLog log(control);
        // Set before DownloadFile, since a request that finds no script stays unanswered. The
        // lambda runs later, inside the wait, and refers to control and row, so both must still
        // exist then.
        server.answerWith([&](QTcpSocket &peer) {
            sendInBlocks(control, peer, row.blocks);
            if (row.reset)
                resetConnection(peer);
            else
                peer.disconnectFromHost();
        });
        const QString destination = local.file("out.bin");
        control.DownloadFile("127.0.0.1", server.port(), "dir/file.bin", destination, "Agent 7");
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.lines, row.events);
        // An absent file and an empty one both pass. The rows share one destination, so old
        // content must go as well: the row with bytes past Content-Length starts with the "abc" of
        // the row before it and fails if that remains.
        if (row.file == "-")
            EXPECT_FALSE(QFile::exists(destination) && !readFile(destination).isEmpty());
        else
            EXPECT_EQ(readFile(destination), row.file);
        // The request is compared whole, so the order of its header lines is fixed too. The path
        // is passed without a leading slash and sent with one.
        EXPECT_EQ(server.request(),
                  QStringLiteral("GET /dir/file.bin HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                 "Connection: close\r\nAccept: */*\r\nUser-Agent: Agent 7\r\n\r\n")
                      .arg(server.port())
                      .toLatin1());
    }
}

TEST(ctlWSDownloader, CancelDuringTheBodyKeepsThePartAndRaisesNothing) {
    ScriptedServer server;
    TempFolder local;
    ctlWSDownloader control;
    EventLog log(control);
    // Five of the promised 100 bytes are sent and the connection stays open, so the bar reaches 5
    // and the server does nothing to end the download.
    server.answerWith([&](QTcpSocket &peer) {
        sendInBlocks(control, peer, {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst"});
    });
    control.DownloadFile("127.0.0.1", server.port(), "f", local.file("out.bin"), "A");
    ASSERT_TRUE(waitUntil([&] { return control.pgBar->value() == 5; }));
    control.CancelDownload();
    // The server sees the control go; nothing more comes from the control after that.
    ASSERT_TRUE(
        waitUntil([&] { return server.peer()->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(log.lines, QStringList({"Start"}));
    EXPECT_EQ(readFile(local.file("out.bin")), "first");
}

TEST(ctlWSDownloader, FailsWhenItCannotWriteOrConnect) {
    ScriptedServer server;
    // The script serves a single request with a good answer. A row that wrongly got through would
    // end in Completed, or get no answer once the script is used up.
    server.answerWith([](QTcpSocket &peer) {
        peer.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
        peer.disconnectFromHost();
    });
    TempFolder local;
    struct Row {
        const char *scenario;
        QString host;
        int port;
        QString destination;
        QString path;
    };
    const int closedPort = testing_support::unusedPort();
    // Sent as it is, the path with the line break would end the request line early and add a
    // header line of its own. Port 70000 lies above 65535; cut to 16 bits it would become 4464, a
    // valid port, so the full number has to be checked.
    const Row rows[] = {
        {"destination folder missing", "127.0.0.1", server.port(), local.file("no/such/out.bin"),
         "f"},
        {"connection refused", "127.0.0.1", closedPort, local.file("a.bin"), "f"},
        {"line break in the path", "127.0.0.1", server.port(), local.file("b.bin"),
         "f HTTP/1.1\r\nX: y"},
        {"port out of range", "127.0.0.1", 70000, local.file("c.bin"), "f"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        ctlWSDownloader control;
        EventLog log(control);
        control.DownloadFile(row.host, row.port, row.path, row.destination, "A");
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.lines.last(), "Error");
        EXPECT_FALSE(log.lines.contains("Completed"));
    }
}

TEST(ctlWSDownloader, SpeedLineChangesWithTheWholeSecond) {
    ScriptedServer server;
    TempFolder local;
    // The control reads its clock through the lambda, so the test moves time by hand. The header
    // goes out as a block of its own while the clock still stands at 10.2.
    double now = 10.2;
    ctlWSDownloader control(nullptr, [&] { return now; });
    EventLog log(control);
    server.answerWith([&](QTcpSocket &peer) {
        sendInBlocks(control, peer, {"HTTP/1.1 200 OK\r\nContent-Length: 2048000\r\n\r\n"});
        now = 10.9; // the same second: no line yet
        sendInBlocks(control, peer, {QByteArray(5120, 'a')});
        EXPECT_TRUE(control.lSpeed->Caption().isEmpty());
        now = 11.1;
        sendInBlocks(control, peer, {QByteArray(5120, 'b')});
        peer.disconnectFromHost();
    });
    control.DownloadFile("127.0.0.1", server.port(), "f", local.file("out.bin"), "A");
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    // Two blocks of 5120 bytes make 10240, or 10 Kb, and 2048000 / 1024 is 2000. Ten Kb times 8
    // bits is 80 for one second; over the 0.9 seconds from 10.2 to 11.1 it would be about 89. The
    // server closes far short of Content-Length, and the line must outlast that.
    EXPECT_EQ(control.lSpeed->Caption(), QStringLiteral("10 Kb of 2000 Kb at 80 Kbps"));
    EXPECT_EQ(control.pgBar->maximum(), 2048000);
}

TEST(ctlWSDownloader, AnswersItsMemberNumbers) {
    NginxServer nginx;
    ASSERT_TRUE(nginx.isRunning()) << nginx.failure().toStdString();
    writeFile(nginx.file("d.bin"), "dispatch");
    TempFolder local;
    ctlWSDownloader control;
    com::Dispatch &dispatch = control;
    QVariantList maximum{500};
    dispatch.invoke(ctlWSDownloader::DisppgBarMax, com::InvokeKind::PropertyPut, maximum);
    QVariantList value{600}; // above the maximum: refused
    dispatch.invoke(ctlWSDownloader::DisppgBarValue, com::InvokeKind::PropertyPut, value);
    // Still 0 and not 500: a value past the maximum is dropped, not brought down to it. The
    // maximum has to be put first for the 600 to exceed it.
    EXPECT_EQ(control.pgBar->value(), 0);
    EventLog log(control);
    QVariantList arguments{"127.0.0.1", nginx.port(), "d.bin", local.file("d.bin"), "A"};
    dispatch.invoke(ctlWSDownloader::DispDownloadFile, com::InvokeKind::Method, arguments);
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(readFile(local.file("d.bin")), "dispatch");
}
