// Measures the web server control with wrk beside one nginx worker serving the same files
// from the same folder: a 1 KB and a 100 KB file at 1, 50 and 200 connections, a few seconds a
// run. Every request asks for "Connection: close", since the control ends each connection
// after its answer; nginx is measured the same way. The control runs in a small host twice,
// once on GLib's event loop (Qt's default) and once on Qt's own. For the 100 KB file a second
// nginx runs with the settings Debian ships (sendfile, tcp_nopush, gzip) beside the plain one.
// The servers take turns, run after run (nginx, ours, ours, nginx, ...), so a busy machine
// slows each of them alike, and the medians of the runs are printed: requests per second, the
// server's CPU time per request, p99 latency, errors, and the ratios to the plain nginx. When
// the machine has the cores, each server runs pinned to one core and wrk to four others.
// Last, twenty slow clients each fetch a 1 GB file, and the resident memory of the host
// serving them is printed.
// Usage: bench_webserver [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int SecondsPerPoint = 3;
constexpr qint64 LargeFileBytes = 1024LL * 1024 * 1024;
constexpr int SlowClients = 20;
constexpr int SlowSeconds = 5;
constexpr int ServerCore = 1;
const QString ClientCores = QStringLiteral("2-5");

struct WrkFigures {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    double cpuMicrosPerRequest = 0; // the server's, user and system
    qint64 errors = 0;   // connect, write and timeout errors and answers other than 2xx/3xx
    qint64 readEnds = 0; // what wrk counts as read errors: answers ended by the server's close
};

struct Server {
    QString name;
    int port = 0;
    qint64 pid = 0; // its worker processes are counted with it
    std::vector<WrkFigures> runs;
};

bool canPin() {
    return QThread::idealThreadCount() >= 6 &&
           !QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty();
}

// The program and arguments, run under taskset on the given cores when the machine allows.
void startPinned(QProcess &process, const QString &cores, const QString &program,
                 const QStringList &arguments) {
    if (canPin())
        process.start(QStringLiteral("taskset"),
                      QStringList{QStringLiteral("-c"), cores, program} + arguments);
    else
        process.start(program, arguments);
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

QByteArray filler(qsizetype size) {
    QByteArray bytes(size, 'x');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

bool answers(int port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        if (probe.waitForConnected(100)) return true;
        QThread::msleep(50);
    }
    return false;
}

std::optional<int> startHost(QProcess &host, const QString &root, const QStringList &options) {
    startPinned(host, QString::number(ServerCore),
                QCoreApplication::applicationDirPath() + "/bench_webserver_host",
                QStringList{root} + options);
    if (!host.waitForReadyRead(10000)) return std::nullopt;
    const QByteArray line = host.readLine().trimmed();
    if (!line.startsWith("PORT ")) return std::nullopt;
    return line.mid(5).toInt();
}

// Debian's nginx.conf turns these on; nginx's own defaults leave them off.
const QString ShippedSettings = QStringLiteral("sendfile on; tcp_nopush on; gzip on;");

std::optional<int> startNginx(QProcess &nginx, const QTemporaryDir &work, const QString &root,
                              const QString &name, const QString &settings = {}) {
    const int port = freePort();
    const QString prefix = work.filePath(name);
    QDir().mkpath(prefix + QStringLiteral("/logs"));
    const QString config = QStringLiteral(R"(worker_processes 1;
pid %1/nginx.pid;
error_log %1/logs/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    %4
    client_body_temp_path %1/body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    server {
        listen 127.0.0.1:%2;
        root %3;
    }
}
)")
                               .arg(prefix)
                               .arg(port)
                               .arg(root)
                               .arg(settings);
    writeFile(prefix + QStringLiteral("/nginx.conf"), config.toUtf8());
    startPinned(nginx, QString::number(ServerCore), QStringLiteral("nginx"),
                {QStringLiteral("-p"), prefix, QStringLiteral("-c"),
                 prefix + QStringLiteral("/nginx.conf"), QStringLiteral("-g"),
                 QStringLiteral("daemon off;")});
    if (!nginx.waitForStarted(10000) || !answers(port)) return std::nullopt;
    return port;
}

qint64 capturedSum(const QRegularExpressionMatch &match, std::initializer_list<int> groups) {
    qint64 sum = 0;
    if (match.hasMatch())
        for (int group : groups)
            sum += match.captured(group).toLongLong();
    return sum;
}

WrkFigures runWrk(int port, const QString &file, int connections) {
    QProcess wrk;
    startPinned(wrk, ClientCores, QStringLiteral("wrk"),
                {QStringLiteral("-t%1").arg(std::min(connections, 4)),
                 QStringLiteral("-c%1").arg(connections),
                 QStringLiteral("-d%1s").arg(SecondsPerPoint), QStringLiteral("--latency"),
                 QStringLiteral("-H"), QStringLiteral("Connection: close"),
                 QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(file)});
    wrk.waitForFinished((SecondsPerPoint + 30) * 1000);
    const QString output = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    WrkFigures figures;
    const auto rate =
        QRegularExpression(QStringLiteral(R"(Requests/sec:\s+([\d.]+))")).match(output);
    if (!rate.hasMatch()) {
        std::fprintf(stderr, "wrk printed nothing usable:\n%s%s\n", qPrintable(output),
                     wrk.readAllStandardError().constData());
        return figures;
    }
    figures.requestsPerSecond = rate.captured(1).toDouble();
    const auto p99 =
        QRegularExpression(QStringLiteral(R"(\n\s+99%\s+([\d.]+)(us|ms|s))")).match(output);
    if (p99.hasMatch()) {
        const double scale = p99.captured(2) == QStringLiteral("us")   ? 0.001
                             : p99.captured(2) == QStringLiteral("ms") ? 1.0
                                                                       : 1000.0;
        figures.p99Ms = p99.captured(1).toDouble() * scale;
    }
    const auto socketErrors =
        QRegularExpression(
            QStringLiteral(
                R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))"))
            .match(output);
    figures.errors = capturedSum(socketErrors, {1, 3, 4});
    figures.readEnds = capturedSum(socketErrors, {2});
    figures.errors += capturedSum(
        QRegularExpression(QStringLiteral(R"(Non-2xx or 3xx responses: (\d+))")).match(output),
        {1});
    return figures;
}

void stop(QProcess &process) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
}

WrkFigures measure(const Server &server, const QString &file, int connections) {
    const pid_t pid = static_cast<pid_t>(server.pid);
    const double cpuBefore = bench::runningCpuSeconds(pid);
    WrkFigures figures = runWrk(server.port, file, connections);
    const double requests = figures.requestsPerSecond * SecondsPerPoint;
    if (requests > 0)
        figures.cpuMicrosPerRequest = (bench::runningCpuSeconds(pid) - cpuBefore) * 1e6 / requests;
    return figures;
}

template <typename Field>
std::vector<double> valuesOf(const std::vector<WrkFigures> &runs, Field field) {
    std::vector<double> values;
    for (const WrkFigures &run : runs)
        values.push_back(static_cast<double>(run.*field));
    return values;
}

void printPoint(const QString &file, int connections, const Server &server,
                const Server &reference) {
    const std::string label = QStringLiteral("%1 %2 conns %3 / %4, ")
                                  .arg(file)
                                  .arg(connections)
                                  .arg(server.name, reference.name)
                                  .toStdString();
    bench::printFigure(label + "req/s", valuesOf(server.runs, &WrkFigures::requestsPerSecond),
                       valuesOf(reference.runs, &WrkFigures::requestsPerSecond), "");
    bench::printFigure(label + "CPU a request",
                       valuesOf(server.runs, &WrkFigures::cpuMicrosPerRequest),
                       valuesOf(reference.runs, &WrkFigures::cpuMicrosPerRequest), "us");
    bench::printFigure(label + "p99", valuesOf(server.runs, &WrkFigures::p99Ms),
                       valuesOf(reference.runs, &WrkFigures::p99Ms), "ms");
}

void printErrors(const QString &file, int connections, const Server &server) {
    qint64 errors = 0;
    qint64 readEnds = 0;
    for (const WrkFigures &run : server.runs) {
        errors += run.errors;
        readEnds += run.readEnds;
    }
    if (errors != 0 || readEnds != 0)
        std::printf("%s %d conns %s: %lld errors, %lld read*, all runs\n", qPrintable(file),
                    connections, qPrintable(server.name), static_cast<long long>(errors),
                    static_cast<long long>(readEnds));
}

// The servers take turns, one wrk run each, round after round.
bool measurePoint(const std::vector<Server *> &servers, const QString &file, int connections,
                  int rounds) {
    std::vector<std::function<bool()>> sides;
    for (Server *server : servers) {
        server->runs.clear();
        sides.push_back([server, file, connections] {
            server->runs.push_back(measure(*server, file, connections));
            return server->runs.back().requestsPerSecond > 0;
        });
    }
    return bench::inTurns(rounds, sides);
}

qint64 residentBytes(qint64 pid, const char *figure) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(figure))
            return line.mid(static_cast<qsizetype>(qstrlen(figure)))
                       .trimmed()
                       .split(' ')[0]
                       .toLongLong() *
                   1024;
    return 0;
}

// A client that asks for the file and then reads a little at a time, as a slow link would.
class SlowClient {
public:
    SlowClient(int port, const QByteArray &request) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int smallBuffer = 16 * 1024;
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof(smallBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(descriptor_, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) ==
            0)
            ::send(descriptor_, request.constData(), static_cast<size_t>(request.size()), 0);
        ::fcntl(descriptor_, F_SETFL, O_NONBLOCK);
    }
    ~SlowClient() { ::close(descriptor_); }
    SlowClient(const SlowClient &) = delete;
    SlowClient &operator=(const SlowClient &) = delete;
    void readSome() {
        char chunk[16 * 1024];
        const ssize_t count = ::recv(descriptor_, chunk, sizeof(chunk), 0);
        if (count > 0) received_ += count;
    }
    qint64 received() const { return received_; }

private:
    int descriptor_ = -1;
    qint64 received_ = 0;
};

// Twenty slow clients of a 1 GB file; the host's resident memory at its highest meanwhile.
void measureSlowClients(const QString &name, qint64 pid, int port) {
    const qint64 before = residentBytes(pid, "VmRSS:");
    std::vector<std::unique_ptr<SlowClient>> clients;
    const QByteArray request =
        "GET /huge.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    for (int i = 0; i < SlowClients; ++i)
        clients.push_back(std::make_unique<SlowClient>(port, request));
    qint64 highest = before;
    for (int tick = 0; tick < SlowSeconds * 20; ++tick) {
        for (const auto &client : clients)
            client->readSome();
        highest = std::max(highest, residentBytes(pid, "VmRSS:"));
        QThread::msleep(50);
    }
    qint64 received = 0;
    for (const auto &client : clients)
        received += client->received();
    std::printf("%-16s resident %6.1f MB before, at most %6.1f MB while %d slow clients took "
                "%.1f MB of a 1 GB file in %d s  %s\n",
                qPrintable(name), before / 1e6, highest / 1e6, SlowClients, received / 1e6,
                SlowSeconds, bench::loadText().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    const bench::Options options = bench::parseOptions(argc, argv);
    if (options.quick) SecondsPerPoint = 1;
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
            .isEmpty()) {
        std::fprintf(stderr,
                     "bench_webserver needs wrk and nginx (Debian packages wrk, nginx-light)\n");
        return 1;
    }
    QTemporaryDir work;
    // nginx's worker may run as another user: it must be able to read the files.
    QFile::setPermissions(work.path(), QFile::permissions(work.path()) | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup);
    const QString root = work.filePath(QStringLiteral("www"));
    QDir().mkpath(root);
    const std::pair<QString, qsizetype> files[] = {{QStringLiteral("small.txt"), 1024},
                                                   {QStringLiteral("large.txt"), 100 * 1024}};
    for (const auto &[name, size] : files)
        writeFile(root + QLatin1Char('/') + name, filler(size));
    // The 1 GB file of the slow clients: sparse, so it costs neither disk nor time to make.
    QFile huge(root + QStringLiteral("/huge.bin"));
    if (!huge.open(QIODevice::WriteOnly) || !huge.resize(LargeFileBytes)) {
        std::fprintf(stderr, "could not make the 1 GB file\n");
        return 1;
    }
    huge.close();

    QProcess glibHost;
    QProcess unixHost;
    QProcess nginx;
    QProcess shippedNginx;
    const auto glibPort = startHost(glibHost, root, {});
    const auto unixPort = startHost(unixHost, root, {QStringLiteral("--unix-event-loop")});
    const auto nginxPort = startNginx(nginx, work, root, QStringLiteral("nginx"));
    const auto shippedPort =
        startNginx(shippedNginx, work, root, QStringLiteral("nginx-shipped"), ShippedSettings);
    const auto stopAll = [&] {
        stop(glibHost);
        stop(unixHost);
        stop(nginx);
        stop(shippedNginx);
    };
    if (!glibPort || !unixPort || !nginxPort || !shippedPort) {
        std::fprintf(stderr, "could not start %s\n",
                     nginxPort && shippedPort ? "the web server host" : "nginx");
        stopAll();
        return 1;
    }
    Server plain{QStringLiteral("nginx"), *nginxPort, nginx.processId(), {}};
    Server shipped{QStringLiteral("nginx as shipped"), *shippedPort, shippedNginx.processId(), {}};
    Server glib{QStringLiteral("ours GLib loop"), *glibPort, glibHost.processId(), {}};
    Server qtLoop{QStringLiteral("ours Qt loop"), *unixPort, unixHost.processId(), {}};

    bench::printHeading(
        QStringLiteral("wrk, %1 s a run, \"Connection: close\"%2")
            .arg(SecondsPerPoint)
            .arg(canPin() ? "; servers pinned to one core, wrk to four" : "")
            .toStdString(),
        "the web server control in a small host, on GLib's event loop and on Qt's own",
        "nginx, one worker, its own defaults (sendfile off); for 100 KB also with Debian's "
        "shipped settings (sendfile on, tcp_nopush on, gzip on)",
        options.rounds);
    std::printf("CPU: the server's CPU time a request, its processes' own. errors: connect, write "
                "and timeout errors and non-2xx/3xx answers. read*: what wrk counts as read "
                "errors, among them answers without a length that only the close ends.\n");
    bool ok = true;
    for (const auto &[name, size] : files) {
        const bool large = size > 1024;
        std::vector<Server *> turn{&plain, &glib, &qtLoop};
        if (large) turn.push_back(&shipped);
        for (int connections : {1, 50, 200}) {
            ok = measurePoint(turn, name, connections, options.rounds) && ok;
            for (Server *server : turn) {
                if (server != &plain) printPoint(name, connections, *server, plain);
                printErrors(name, connections, *server);
            }
            if (large) {
                printPoint(name, connections, glib, shipped);
                printPoint(name, connections, qtLoop, shipped);
            }
        }
    }
    std::printf("\n");
    measureSlowClients(glib.name, glib.pid, glib.port);
    measureSlowClients(qtLoop.name, qtLoop.pid, qtLoop.port);
    stopAll();
    return ok ? 0 : 1;
}
