// The web server control against clients that try to hurt it or get past its checks: files
// far larger than memory, names that read one way and open another, links into the secured
// folder, an unset web root, oversized requests and crowds of idle connections. Real loopback
// connections against the real control; the tests that lower the process's limits run in a
// child process of their own, so the limits hurt no other test.
#include "webcam/webserver/WebServer.h"

#include "tests/support/ChildScenario.h"
#include "tests/support/ProcessMemory.h"
#include "tests/webcam/webserver/HttpClient.h"

#include <QSignalSpy>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace webserver;
using namespace webserver_tests;
using testing_support::addressSpaceBytes;
using testing_support::expectPassesInAChildProcess;
using testing_support::Findings;
using testing_support::peakResidentBytes;
using testing_support::printResidentFigures;
using testing_support::residentBytes;
using testing_support::runsUnderAddressSanitizer;

namespace {

constexpr qint64 SparseFileBytes = 40LL * 1024 * 1024 * 1024;

struct Host {
    WebServer server;
    QSignalSpy arrivals{&server, &WebServer::RequestDebug};

    explicit Host(const QString &root) {
        server.setPath(root);
        server.setDefaultPage("index.htm");
        server.setPort(0);
    }
    int port() const { return server.Port(); }
};

// A client on a bare non-blocking descriptor: many of them cost the test no more than the
// descriptors themselves. A receive buffer size, when given, is set before it connects.
class RawClient {
public:
    explicit RawClient(int port, int receiveBufferBytes = 0) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor_ < 0) return;
        if (receiveBufferBytes > 0)
            ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes,
                         sizeof(receiveBufferBytes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(descriptor_, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool isValid() const { return descriptor_ >= 0; }
    // Sends what the connection takes now of bytes, from sent on; false while some waits
    // for room, true once all has gone or the server has let the connection go.
    bool sendMore(const QByteArray &bytes, qsizetype &sent) {
        while (sent < bytes.size()) {
            const ssize_t count = ::send(descriptor_, bytes.constData() + sent,
                                         static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (count < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            sent += count;
        }
        return true;
    }
    // Sends once the connection is up; true when all of it went.
    bool send(const QByteArray &bytes) {
        return waitUntil(
            [&] {
                return ::send(descriptor_, bytes.constData(), static_cast<size_t>(bytes.size()),
                              MSG_NOSIGNAL) == bytes.size();
            },
            LoadedMachineDeadlineMs);
    }
    // Takes what has arrived, up to wanted bytes in all; true once the connection has ended,
    // closed or reset.
    bool takeArrived(qsizetype wanted = 1 << 30) {
        char chunk[65536];
        while (received_.size() < wanted) {
            const auto room = static_cast<size_t>(std::min<qsizetype>(
                static_cast<qsizetype>(sizeof(chunk)), wanted - received_.size()));
            const ssize_t count = ::recv(descriptor_, chunk, room, 0);
            if (count > 0) {
                received_.append(chunk, count);
                continue;
            }
            // The system tells a reset once; later reads see only the end.
            if (count < 0 && errno == ECONNRESET) wasReset_ = true;
            return count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
        return false;
    }
    // What has arrived and not been taken yet.
    int bytesWaiting() const {
        int waiting = 0;
        return ::ioctl(descriptor_, FIONREAD, &waiting) == 0 ? waiting : 0;
    }
    void close() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }
    const QByteArray &received() const { return received_; }
    bool wasReset() const { return wasReset_; }
    int localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (::getsockname(descriptor_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

private:
    int descriptor_ = -1;
    QByteArray received_;
    bool wasReset_ = false;
};

void makeSparseFile(const QString &path, qint64 size) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, size), 0);
    ::close(descriptor);
}

// Room for the test and the server, and not a byte for a file held whole.
void limitAddressSpace(qint64 headroomBytes) {
    if (runsUnderAddressSanitizer()) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(addressSpaceBytes() + headroomBytes);
    ::setrlimit(RLIMIT_AS, &limit);
}

rlimit descriptorLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

void setDescriptorLimit(rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void raiseDescriptorLimitToTheHardOne() {
    const rlim_t hard = descriptorLimit().rlim_max;
    setDescriptorLimit(hard, hard);
}

// How many connections the system has reset on its own: for want of memory for connections, or
// after their clients had stopped taking what it held for them (its counters in
// /proc/net/netstat); 0 where it does not tell.
qint64 connectionsTheSystemGaveUpOn() {
    QFile netstat(QStringLiteral("/proc/net/netstat"));
    if (!netstat.open(QIODevice::ReadOnly)) return 0;
    // A line of names, then a line of their values.
    const QList<QByteArray> lines = netstat.readAll().split('\n');
    qint64 count = 0;
    for (qsizetype at = 0; at + 1 < lines.size(); ++at) {
        if (!lines[at].startsWith("TcpExt:")) continue;
        const QList<QByteArray> names = lines[at].simplified().split(' ');
        const QList<QByteArray> values = lines[at + 1].simplified().split(' ');
        for (qsizetype n = 1; n < std::min(names.size(), values.size()); ++n)
            if (names[n] == "TCPAbortOnMemory" || names[n] == "TCPAbortOnTimeout")
                count += values[n].toLongLong();
        break;
    }
    return count;
}

// The server's end of a connection as the system lists it (/proc/net/tcp, and tcp6 for a
// listener on every address), told by the server's port and the client's.
struct ServerEnd {
    bool found = false;
    bool finishing = false; // the server has said it sends no more
    bool held = false;      // a process still holds it, rather than the system alone
};

ServerEnd serverEndOf(int serverPort, int clientPort) {
    constexpr int Established = 1;
    ServerEnd end;
    for (const QString &table :
         {QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6")}) {
        QFile listing(table);
        if (!listing.open(QIODevice::ReadOnly)) continue;
        // sl local_address rem_address st tx_queue:rx_queue tr:when retrnsmt uid timeout inode
        for (const QByteArray &line : listing.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 10) continue;
            const auto portOf = [](const QByteArray &address) {
                return address.mid(address.lastIndexOf(':') + 1).toInt(nullptr, 16);
            };
            if (portOf(fields[1]) != serverPort || portOf(fields[2]) != clientPort) continue;
            end.found = true;
            end.finishing = fields[3].toInt(nullptr, 16) != Established;
            end.held = fields[9].toLongLong() != 0;
            return end;
        }
    }
    return end;
}

QByteArray headerLine(const QByteArray &response, const QByteArray &name) {
    const qsizetype at = response.indexOf("\r\n" + name + ": ");
    if (at < 0) return {};
    const qsizetype valueAt = at + name.size() + 4;
    return response.mid(valueAt, response.indexOf("\r\n", valueAt) - valueAt);
}

// A file whose every byte tells where it stands.
QByteArray patternedFile(qsizetype size) {
    QByteArray file(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>((i * 131) >> 7);
    return file;
}

// How the answer of a file reached a reader: whole, as long as it was told; cut off by a reset
// with the right bytes until then, as the system cuts off connections it gives up on; or wrong.
enum class Arrival { Whole, ResetMidway, Wrong };

Arrival arrivalOf(const RawClient &reader, const QByteArray &file) {
    const QByteArray body = bodyOf(reader.received());
    if (headerLine(reader.received(), "Content-Length") != QByteArray::number(file.size()))
        return Arrival::Wrong;
    if (body == file) return Arrival::Whole;
    return reader.wasReset() && file.startsWith(body) ? Arrival::ResetMidway : Arrival::Wrong;
}

// The whole file, or, where the system has given up on connections meanwhile (another crowd
// on the machine may have used up its memory for connections), the right bytes until it did.
void expectTheFileUnlessTheSystemGaveUp(const RawClient &reader, const QByteArray &file,
                                        qint64 givenUpBefore) {
    const Arrival arrival = arrivalOf(reader, file);
    EXPECT_NE(arrival, Arrival::Wrong);
    if (arrival == Arrival::ResetMidway) {
        EXPECT_GT(connectionsTheSystemGaveUpOn(), givenUpBefore);
    }
}

bool servesAFileFarLargerThanMemory() {
    Findings findings;
    WebRootCopy root;
    makeSparseFile(root.www() + "huge.bin", SparseFileBytes);
    limitAddressSpace(512LL * 1024 * 1024);
    Host host(root.www());

    // Twenty slow readers, each with a little of the file taken, and one that reads on.
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 21; ++i) {
        readers.push_back(std::make_unique<RawClient>(host.port()));
        readers.back()->send(get("/huge.bin"));
    }
    for (const auto &reader : readers)
        findings.expect(waitUntil(
                            [&] {
                                return reader->takeArrived(64 * 1024) ||
                                       reader->received().size() >= 64 * 1024;
                            },
                            LoadedMachineDeadlineMs),
                        "every reader gets the start of the file");
    const QByteArray start = readers.front()->received();
    findings.expect(start.startsWith("HTTP/1.1 200 OK\r\n"), "the file is served");
    findings.expect(headerLine(start, "Content-Length") == QByteArray::number(SparseFileBytes),
                    "its whole length is told");

    // While they wait, others are answered.
    findings.expect(statusLineOf(fetch(host.port(), get("/plain.txt"))) == "HTTP/1.1 200 OK",
                    "another client is answered meanwhile");
    const qint64 wanted = 24 * 1024 * 1024;
    RawClient &eager = *readers.back();
    waitUntil([&] { return eager.takeArrived(wanted) || eager.received().size() >= wanted; },
              LoadedMachineDeadlineMs);
    findings.expect(eager.received().size() == wanted, "the file goes on past its first piece");
    findings.expect(bodyOf(eager.received()) == QByteArray(bodyOf(eager.received()).size(), '\0'),
                    "the file's bytes arrive as they are");

    // A host asking for the file whole gets the error page, not an abort.
    const QByteArray whole = host.server.LoadFile("huge.bin");
    findings.expect(statusLineOf(whole) == "HTTP/1.1 500 Internal Server Error",
                    "LoadFile answers 500 for a file it cannot hold");
    return findings.ok;
}

std::vector<std::unique_ptr<RawClient>> openIdleClients(Host &host, int count, Findings &findings) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<RawClient>(host.port()));
        if (!clients.back()->isValid()) {
            findings.expect(false, "the test can open its client");
            break;
        }
        // Half a request: the connection is idle, waiting for the rest.
        clients.back()->send("GET /plain.txt HTTP/1.1\r\n");
        if (!waitUntil([&] { return host.arrivals.count() == i + 1; }, LoadedMachineDeadlineMs)) {
            findings.expect(false, "every new connection is accepted");
            break;
        }
        // Clients the server has let go give their descriptors back.
        for (const auto &client : clients)
            if (client->isValid() && client->takeArrived()) client->close();
    }
    return clients;
}

bool raisesTheDescriptorLimit() {
    Findings findings;
    const rlim_t hard = descriptorLimit().rlim_max;
    setDescriptorLimit(1024, hard);
    Host host(fixtureFolder("www"));
    findings.expect(descriptorLimit().rlim_cur == std::min<rlim_t>(hard, LargestDescriptorLimit),
                    "the soft limit is raised to the hard one, or as far as connections use");

    constexpr int IdleClients = 2000;
    auto clients = openIdleClients(host, IdleClients, findings);
    findings.expect(host.server.CurrentConnections() == IdleClients, "every idle client stays");
    findings.expect(statusLineOf(fetch(host.port(), get("/plain.txt"))) == "HTTP/1.1 200 OK",
                    "a new client is answered beside them");
    return findings.ok;
}

bool dropsTheOldestIdleConnectionWhenDescriptorsRunShort() {
    Findings findings;
    constexpr rlim_t Limit = 512;
    setDescriptorLimit(Limit, Limit);
    Host host(fixtureFolder("www"));
    constexpr int IdleClients = 700;
    auto clients = openIdleClients(host, IdleClients, findings);
    findings.expect(static_cast<int>(clients.size()) == IdleClients, "every client got in");
    findings.expect(statusLineOf(fetch(host.port(), get("/plain.txt"))) == "HTTP/1.1 200 OK",
                    "a new client is answered when descriptors are short");
    // The ones let go were the oldest.
    qsizetype firstKept = 0;
    while (firstKept < static_cast<qsizetype>(clients.size()) && !clients[firstKept]->isValid())
        ++firstKept;
    findings.expect(firstKept > 0, "some idle connections made room");
    bool keptAfter = true;
    for (qsizetype i = firstKept; i < static_cast<qsizetype>(clients.size()); ++i)
        keptAfter = keptAfter && clients[i]->isValid() && clients[i]->received().isEmpty();
    findings.expect(keptAfter, "only the oldest were let go");
    return findings.ok;
}

// Many clients, each sending a header just short of the largest and never its blank line:
// the memory they make the server hold is bounded, a normal client is answered meanwhile, and
// the memory goes back once they have gone.
bool holdsUnfinishedRequestsWithinABudget(int clients) {
    Findings findings;
    raiseDescriptorLimitToTheHardOne();
    WebServer server;
    server.setPath(fixtureFolder("www"));
    server.setPort(0);
    const int port = server.Port();
    findings.expect(statusLineOf(fetch(port, get("/plain.txt"))) == "HTTP/1.1 200 OK",
                    "a client is answered before the crowd comes");
    const qint64 startBytes = residentBytes();

    const QByteArray unfinished =
        "GET / HTTP/1.1\r\nX-Filler: " + QByteArray(LargestRequestBytes - 1024, 'h') + "\r\n";
    std::vector<std::unique_ptr<RawClient>> crowd;
    std::vector<qsizetype> sent;
    for (int i = 0; i < clients; ++i) {
        crowd.push_back(std::make_unique<RawClient>(port));
        sent.push_back(0);
        if (i % 500 == 499)
            findings.expect(statusLineOf(fetch(port, get("/plain.txt"))) == "HTTP/1.1 200 OK",
                            "a normal client is answered while the crowd grows");
    }
    findings.expect(waitUntil(
                        [&] {
                            bool allSent = true;
                            for (std::size_t i = 0; i < crowd.size(); ++i)
                                allSent = crowd[i]->sendMore(unfinished, sent[i]) && allSent;
                            return allSent;
                        },
                        60000),
                    "the crowd gets its headers out");
    findings.expect(statusLineOf(fetch(port, get("/plain.txt"))) == "HTTP/1.1 200 OK",
                    "a normal client is answered beside the crowd");
    const qint64 peakBytes = peakResidentBytes();
    const qint64 crowdBytes = qint64{clients} * unfinished.size();
    if (!runsUnderAddressSanitizer()) {
        printResidentFigures(startBytes, peakBytes);
        findings.expect(peakBytes - startBytes < crowdBytes / 4,
                        "the server holds a small part of what the crowd sent");
    }

    for (const auto &client : crowd)
        client->close();
    findings.expect(
        waitUntil([&] { return server.CurrentConnections() == 0; }, LoadedMachineDeadlineMs),
        "the server sees the crowd go");
    if (!runsUnderAddressSanitizer())
        findings.expect(waitUntil([&] { return residentBytes() < startBytes + (20 << 20); },
                                  LoadedMachineDeadlineMs),
                        "the memory goes back once the crowd has gone");
    findings.expect(statusLineOf(fetch(port, get("/plain.txt"))) == "HTTP/1.1 200 OK",
                    "a client is answered after the crowd");
    return findings.ok;
}

// Many clients, each asking for a file larger than a piece of an answer with a small receive
// buffer and then reading nothing: what the server holds for them is bounded, normal clients
// are answered meanwhile, and a client of the crowd that starts reading gets its whole file.
bool holdsUnreadAnswersWithinABudget(int clients) {
    Findings findings;
    raiseDescriptorLimitToTheHardOne();
    WebRootCopy root;
    QByteArray file(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>((i * 7919) >> 8);
    testing_support::writeFile(root.www() + "big.jpg", file);
    WebServer server;
    server.setPath(root.www());
    // The crowd waits as long as the test needs, however loaded the machine.
    server.setConnectionTimeoutMs(10 * 60 * 1000);
    server.setPort(0);
    const int port = server.Port();
    findings.expect(bodyOf(fetch(port, get("/big.jpg"))) == file,
                    "a client is answered before the crowd comes");
    const qint64 startBytes = residentBytes();
    const qint64 givenUpBefore = connectionsTheSystemGaveUpOn();

    constexpr int SmallReceiveBufferBytes = 4096;
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < clients; ++i) {
        crowd.push_back(std::make_unique<RawClient>(port, SmallReceiveBufferBytes));
        if (!crowd.back()->send(get("/big.jpg"))) {
            findings.expect(false, "every client of the crowd gets its request out");
            return false;
        }
        if (i % 1000 == 999)
            findings.expect(statusLineOf(fetch(port, get("/plain.txt"))) == "HTTP/1.1 200 OK",
                            "a normal client is answered while the crowd grows");
    }
    findings.expect(waitUntil(
                        [&] {
                            for (const auto &client : crowd)
                                if (client->bytesWaiting() == 0) return false;
                            return true;
                        },
                        60000),
                    "every client of the crowd has the start of its answer");
    findings.expect(bodyOf(fetch(port, get("/big.jpg"))) == file,
                    "a normal client gets the whole file beside the crowd");
    const qint64 peakBytes = peakResidentBytes();
    if (!runsUnderAddressSanitizer()) {
        printResidentFigures(startBytes, peakBytes);
        findings.expect(peakBytes - startBytes < 110LL * 1024 * 1024,
                        "the unread answers of the crowd are held within a budget");
    }

    // Clients of the crowd that read after all, all at once, get every byte of the file. The
    // system may have reset some of them first: what a closed connection still holds for its
    // client is the system's alone, and it resets such connections whose clients have stopped
    // reading once its memory for connections runs out, as this crowd makes it. A reader reset
    // so has had the right bytes until then, and the system counts it.
    std::vector<RawClient *> readers;
    for (int i = 0; i < clients; i += clients / 10)
        readers.push_back(crowd[i].get());
    findings.expect(waitUntil(
                        [&] {
                            bool allEnded = true;
                            for (RawClient *reader : readers)
                                allEnded = reader->takeArrived() && allEnded;
                            return allEnded;
                        },
                        60000),
                    "every reader of the crowd gets to the end of its answer");
    std::size_t resetMidway = 0;
    for (const RawClient *reader : readers) {
        const Arrival arrival = arrivalOf(*reader, file);
        findings.expect(arrival != Arrival::Wrong, "a reader of the crowd gets the whole file, or "
                                                   "the right bytes until the system resets it");
        resetMidway += arrival == Arrival::ResetMidway ? 1 : 0;
    }
    findings.expect(resetMidway < readers.size(), "a reader of the crowd gets the whole file");
    findings.expect(static_cast<qint64>(resetMidway) <=
                        connectionsTheSystemGaveUpOn() - givenUpBefore,
                    "only the system cuts readers of the crowd short");
    return findings.ok;
}

} // namespace

TEST(HostileClients, AFileFarLargerThanMemoryIsSentInPiecesAndLoadFileRefusesIt) {
    expectPassesInAChildProcess(servesAFileFarLargerThanMemory);
}

TEST(HostileClients, TwoThousandIdleConnectionsDoNotLockOthersOut) {
    if (descriptorLimit().rlim_max < 4500)
        GTEST_SKIP() << "the hard descriptor limit is too low to show it";
    expectPassesInAChildProcess(raisesTheDescriptorLimit);
}

TEST(HostileClients, WhenDescriptorsRunShortTheOldestIdleConnectionMakesRoom) {
    expectPassesInAChildProcess(dropsTheOldestIdleConnectionWhenDescriptorsRunShort);
}

TEST(HostileClients, ACrowdOfUnfinishedHeadersHoldsBoundedMemory) {
    constexpr int Clients = 4000;
    if (descriptorLimit().rlim_max < 2 * Clients + 200)
        GTEST_SKIP() << "the hard descriptor limit is too low to show it";
    expectPassesInAChildProcess([] { return holdsUnfinishedRequestsWithinABudget(Clients); });
}

TEST(HostileClients, ACrowdThatReadsNoneOfItsAnswersHoldsBoundedMemory) {
    // Each client takes two descriptors, its own and the server's.
    const int clients =
        static_cast<int>(std::min<rlim_t>(5000, (descriptorLimit().rlim_max - 200) / 2));
    if (clients < 1000) GTEST_SKIP() << "the hard descriptor limit is too low to show it";
    expectPassesInAChildProcess([clients] { return holdsUnreadAnswersWithinABudget(clients); });
}

TEST(HostileClients, PastTheBudgetTheLargestUnfinishedRequestsGoFirst) {
    Host host(fixtureFolder("www"));
    // Normal requests of 200 bytes that arrive in pieces, between which waves of clients send
    // headers of 63 KB that never end, more than the budget of unfinished requests together.
    QByteArray request = get("/plain.txt", "User-Agent: patient/1.0\r\nX-Pad: ");
    request.chop(2);
    request += QByteArray(200 - request.size() - 4, 'p') + "\r\n\r\n";
    constexpr int NormalClients = 5;
    constexpr int Pieces = 5;
    const QByteArray unfinished =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + QByteArray(63 * 1024, 'f');
    const int floodPerWave =
        static_cast<int>(UnfinishedRequestsBudgetBytes / unfinished.size()) / 2;
    std::vector<std::unique_ptr<RawClient>> normal;
    for (int i = 0; i < NormalClients; ++i)
        normal.push_back(std::make_unique<RawClient>(host.port()));
    std::vector<std::unique_ptr<RawClient>> flood;
    const qsizetype pieceBytes = request.size() / Pieces;
    for (int piece = 0; piece < Pieces; ++piece) {
        SCOPED_TRACE(piece);
        const int arrived = static_cast<int>(host.arrivals.count());
        const qsizetype length = piece == Pieces - 1 ? -1 : pieceBytes;
        for (const auto &client : normal)
            ASSERT_TRUE(client->send(request.mid(piece * pieceBytes, length)));
        if (piece == Pieces - 1) break;
        ASSERT_TRUE(waitUntil([&] { return host.arrivals.count() >= arrived + NormalClients; },
                              LoadedMachineDeadlineMs));
        std::vector<qsizetype> sent(floodPerWave, 0);
        const std::size_t waveStart = flood.size();
        for (int i = 0; i < floodPerWave; ++i)
            flood.push_back(std::make_unique<RawClient>(host.port()));
        ASSERT_TRUE(waitUntil(
            [&] {
                bool allSent = true;
                for (int i = 0; i < floodPerWave; ++i)
                    allSent = flood[waveStart + i]->sendMore(unfinished, sent[i]) && allSent;
                return allSent;
            },
            60000));
    }
    for (const auto &client : normal) {
        ASSERT_TRUE(waitUntil([&] { return client->takeArrived(); }, LoadedMachineDeadlineMs));
        EXPECT_EQ(statusLineOf(client->received()), "HTTP/1.1 200 OK");
        EXPECT_EQ(bodyOf(client->received()), bodyOf(fetch(host.port(), get("/plain.txt"))));
    }
    // The flood was let go, as much of it as went past the budget.
    int dropped = 0;
    for (const auto &client : flood)
        dropped += client->takeArrived() ? 1 : 0;
    EXPECT_GT(dropped, 0);
}

TEST(HostileClients, TheEndOfAnAnswerStaysWithTheServerWhileItsClientTakesIt) {
    // A client that takes its answer only once the system holds all of it: what a closed
    // connection still holds is the system's alone, and a system short of memory for
    // connections resets it, cutting the answer off. Answers of one piece and of several.
    for (const qsizetype size : {qsizetype{200 * 1024}, qsizetype{700 * 1024}}) {
        SCOPED_TRACE(size);
        WebRootCopy root;
        const QByteArray file = patternedFile(size);
        testing_support::writeFile(root.www() + "big.jpg", file);
        Host host(root.www());
        const qint64 givenUpBefore = connectionsTheSystemGaveUpOn();
        RawClient client(host.port(), 4096);
        ASSERT_TRUE(client.send(get("/big.jpg")));
        ServerEnd end;
        ASSERT_TRUE(waitUntil(
            [&] {
                end = serverEndOf(host.port(), client.localPort());
                return end.finishing;
            },
            LoadedMachineDeadlineMs));
        EXPECT_TRUE(end.held);
        EXPECT_EQ(host.server.CurrentConnections(), 1);

        ASSERT_TRUE(waitUntil([&] { return client.takeArrived(); }, LoadedMachineDeadlineMs));
        expectTheFileUnlessTheSystemGaveUp(client, file, givenUpBefore);
        EXPECT_TRUE(waitUntil([&] { return host.server.CurrentConnections() == 0; },
                              LoadedMachineDeadlineMs));
    }
}

TEST(HostileClients, AClientThatStopsTakingTheEndOfItsAnswerIsLeftToTheSystem) {
    // Keeping it until the time-out would keep what the system holds for it, and thousands of
    // them would starve every connection of the machine: it is let go long before. The system
    // still delivers the rest while it has the memory for it.
    WebRootCopy root;
    const QByteArray file = patternedFile(700 * 1024);
    testing_support::writeFile(root.www() + "big.jpg", file);
    Host host(root.www());
    host.server.setConnectionTimeoutMs(10 * 60 * 1000);
    const qint64 givenUpBefore = connectionsTheSystemGaveUpOn();
    RawClient client(host.port(), 4096);
    ASSERT_TRUE(client.send(get("/big.jpg")));
    ASSERT_TRUE(waitUntil([&] { return serverEndOf(host.port(), client.localPort()).finishing; },
                          LoadedMachineDeadlineMs));
    ASSERT_TRUE(
        waitUntil([&] { return host.server.CurrentConnections() == 0; }, LoadedMachineDeadlineMs));
    EXPECT_FALSE(serverEndOf(host.port(), client.localPort()).held);

    ASSERT_TRUE(waitUntil([&] { return client.takeArrived(); }, LoadedMachineDeadlineMs));
    expectTheFileUnlessTheSystemGaveUp(client, file, givenUpBefore);
}

TEST(HostileClients, ANonAsciiNameIsJudgedAsTheFileItOpens) {
    WebRootCopy root;
    const QString secured = QString::fromUtf8("geschützt");
    QDir().mkpath(root.www() + secured);
    testing_support::writeFile(root.www() + secured + "/page.htm", "<p>guarded</p>");
    Host host(root.www());
    host.server.setSecurePath(secured);
    host.server.setSecureUsername("admin");
    host.server.setSecurePassword("s3cret");
    const QByteArray target = "/gesch\xc3\xbctzt/page.htm";
    EXPECT_EQ(statusLineOf(fetch(host.port(), get(target))), "HTTP/1.1 401 Unauthorized");
    const QByteArray allowed =
        fetch(host.port(), get(target, "Authorization: Basic " +
                                           QByteArray("admin:s3cret").toBase64() + "\r\n"));
    EXPECT_EQ(statusLineOf(allowed), "HTTP/1.1 200 OK");
    EXPECT_EQ(bodyOf(allowed), "<p>guarded</p>");

    // The host is handed the same name it would open.
    host.server.setFilterAll(true);
    QSignalSpy filter(&host.server, &WebServer::Filter);
    HttpClient client(host.port());
    client.send(get("/gesch\xc3\xbctzt/other.htm",
                    "Authorization: Basic " + QByteArray("admin:s3cret").toBase64() + "\r\n"));
    ASSERT_TRUE(filter.wait(LoadedMachineDeadlineMs));
    EXPECT_EQ(filter.first().at(3).toString(), secured + "/other.htm");
    EXPECT_TRUE(filter.first().at(4).toBool());
}

TEST(HostileClients, ALinkIntoTheSecuredFolderIsSecuredToo) {
    WebRootCopy root;
    ASSERT_TRUE(QFile::link(root.www() + "secure", root.www() + "alias"));
    ASSERT_TRUE(QFile::link(root.www() + "secure/page.htm", root.www() + "page-link.htm"));
    Host host(root.www());
    host.server.setSecurePath("/secure");
    host.server.setSecureUsername("admin");
    host.server.setSecurePassword("s3cret");
    for (const QByteArray target : {"/alias/page.htm", "/page-link.htm", "/alias/"}) {
        SCOPED_TRACE(target.data());
        EXPECT_EQ(statusLineOf(fetch(host.port(), get(target))), "HTTP/1.1 401 Unauthorized");
        const QByteArray allowed =
            fetch(host.port(), get(target, "Authorization: Basic " +
                                               QByteArray("admin:s3cret").toBase64() + "\r\n"));
        EXPECT_EQ(statusLineOf(allowed), "HTTP/1.1 200 OK");
    }
    EXPECT_EQ(statusLineOf(fetch(host.port(), get("/plain.txt"))), "HTTP/1.1 200 OK");
}

TEST(HostileClients, WithoutAWebRootNothingIsServed) {
    for (const QString &path : {QString("unset"), QString(""), QString("/"), QString("/..")}) {
        SCOPED_TRACE(path.toStdString());
        WebServer server;
        if (path != "unset") server.setPath(path);
        server.setPort(0);
        for (const QByteArray target : {"/etc/passwd", "/proc/self/environ", "/"}) {
            SCOPED_TRACE(target.data());
            const QByteArray response = fetch(server.Port(), get(target));
            EXPECT_EQ(statusLineOf(response), "HTTP/1.1 404 Not Found");
            EXPECT_FALSE(response.contains("root:"));
        }
        EXPECT_EQ(statusLineOf(server.LoadFile("etc/passwd")), "HTTP/1.1 404 Not Found");
    }
}

TEST(HostileClients, ARequestOver64KBIsRefusedHoweverItArrives) {
    Host host(fixtureFolder("www"));
    const QByteArray oversized = get("/" + QByteArray(70 * 1024, 'a'));
    const QByteArray whole = fetch(host.port(), oversized);
    EXPECT_EQ(statusLineOf(whole), "HTTP/1.1 431 Request Header Fields Too Large");

    // Piece after piece until the request has passed 64 KB; the answer comes then.
    HttpClient pieces(host.port());
    for (qsizetype at = 0; at < LargestRequestBytes; at += 8 * 1024) {
        const int arrived = static_cast<int>(host.arrivals.count());
        pieces.send(oversized.mid(at, 8 * 1024));
        ASSERT_TRUE(
            waitUntil([&] { return host.arrivals.count() > arrived; }, LoadedMachineDeadlineMs));
    }
    ASSERT_TRUE(pieces.waitClosed());
    EXPECT_EQ(statusLineOf(pieces.received()), statusLineOf(whole));

    // Nor does one that never ends its header block get the default page.
    HttpClient endless(host.port());
    endless.send("GET / HTTP/1.1\r\nX-Filler: " + QByteArray(66 * 1024, 'b'));
    ASSERT_TRUE(endless.waitClosed());
    EXPECT_EQ(statusLineOf(endless.received()), statusLineOf(whole));
    EXPECT_EQ(statusLineOf(fetch(host.port(), get("/plain.txt"))), "HTTP/1.1 200 OK");
}
