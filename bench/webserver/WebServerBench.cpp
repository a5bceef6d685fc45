// Measures the web server control with wrk beside one nginx worker serving the same files
// from the same folder: a 1 KB and a 100 KB file at 1, 50 and 200 connections, a few seconds a
// point. Every request asks for "Connection: close", since the control ends each connection
// after its answer; nginx is measured the same way. The control runs in a small host twice,
// once on GLib's event loop (Qt's default) and once on Qt's own. When the machine has the
// cores, each server runs pinned to one core and wrk to four others, so the figures compare
// like with like on a busy machine. Prints requests per second, p99 latency, errors and the
// ratio to nginx.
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
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int SecondsPerPoint = 3;
constexpr int ServerCore = 1;
const QString ClientCores = QStringLiteral("2-5");

struct WrkFigures {
    double requestsPerSecond = 0;
    QString p99 = QStringLiteral("-");
    qint64 errors = 0;   // connect, write and timeout errors and answers other than 2xx/3xx
    qint64 readEnds = 0; // what wrk counts as read errors: answers ended by the server's close
};

struct Server {
    QString name;
    int port = 0;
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

std::optional<int> startNginx(QProcess &nginx, const QTemporaryDir &work, const QString &root) {
    const int port = freePort();
    const QString prefix = work.filePath(QStringLiteral("nginx"));
    QDir().mkpath(prefix + QStringLiteral("/logs"));
    const QString config = QStringLiteral(R"(worker_processes 1;
pid %1/nginx.pid;
error_log %1/logs/error.log;
events { worker_connections 4096; }
http {
    access_log off;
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
                               .arg(root);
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
    const auto p99 = QRegularExpression(QStringLiteral(R"(\n\s+99%\s+(\S+))")).match(output);
    if (p99.hasMatch()) figures.p99 = p99.captured(1);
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

void printRow(const QString &file, int connections, const QString &server,
              const WrkFigures &figures, double nginxRate) {
    const QString ratio = nginxRate > 0
                              ? QString::number(figures.requestsPerSecond / nginxRate, 'f', 2)
                              : QStringLiteral("-");
    std::printf("%-10s %5d  %-16s %10.0f %9s %7lld %9lld  %5s\n", qPrintable(file), connections,
                qPrintable(server), figures.requestsPerSecond, qPrintable(figures.p99),
                static_cast<long long>(figures.errors), static_cast<long long>(figures.readEnds),
                qPrintable(ratio));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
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

    QProcess glibHost;
    QProcess unixHost;
    QProcess nginx;
    const auto glibPort = startHost(glibHost, root, {});
    const auto unixPort = startHost(unixHost, root, {QStringLiteral("--unix-event-loop")});
    const auto nginxPort = startNginx(nginx, work, root);
    if (!glibPort || !unixPort || !nginxPort) {
        std::fprintf(stderr, "could not start %s\n", nginxPort ? "the web server host" : "nginx");
        stop(glibHost);
        stop(unixHost);
        stop(nginx);
        return 1;
    }
    const std::vector<Server> ours = {{QStringLiteral("ours, GLib loop"), *glibPort},
                                      {QStringLiteral("ours, Qt loop"), *unixPort}};

    std::printf("wrk, %d s a point, \"Connection: close\"; nginx with one worker%s\n",
                SecondsPerPoint, canPin() ? "; servers pinned to one core, wrk to four" : "");
    std::printf(
        "errors: connect, write and timeout errors and non-2xx/3xx answers. read*: what wrk\n"
        "counts as read errors, among them answers without a length that only the close ends.\n\n");
    std::printf("%-10s %5s  %-16s %10s %9s %7s %9s  %5s\n", "file", "conns", "server", "req/s",
                "p99", "errors", "read*", "ratio");
    for (const auto &[name, size] : files) {
        for (int connections : {1, 50, 200}) {
            const WrkFigures reference = runWrk(*nginxPort, name, connections);
            if (reference.errors > 0)
                std::fprintf(stderr, "nginx answered with errors: its figures do not count\n");
            for (const Server &server : ours)
                printRow(name, connections, server.name, runWrk(server.port, name, connections),
                         reference.requestsPerSecond);
            printRow(name, connections, QStringLiteral("nginx"), reference, 0);
        }
    }
    stop(glibHost);
    stop(unixHost);
    stop(nginx);
    return 0;
}
