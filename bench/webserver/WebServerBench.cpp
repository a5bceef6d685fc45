// Measures the web server control with wrk beside one nginx worker serving the same files
// from the same folder: 1 KB and 100 KB files at 1, 50 and 200 connections, a few seconds a
// point. Every request asks for "Connection: close", since the control ends each connection
// after its answer; nginx is measured the same way. Prints requests per second, p99 latency,
// errors and the ratio of the two servers.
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

namespace {

constexpr int SecondsPerPoint = 3;

struct WrkFigures {
    double requestsPerSecond = 0;
    QString p99;
    qint64 errors = 0;
};

struct Server {
    QString name;
    int port = 0;
};

QString hostProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_webserver_host");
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

std::optional<int> startHost(QProcess &host, const QString &root) {
    host.start(hostProgram(), {root});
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
    nginx.start(QStringLiteral("nginx"), {QStringLiteral("-p"), prefix, QStringLiteral("-c"),
                                          prefix + QStringLiteral("/nginx.conf"),
                                          QStringLiteral("-g"), QStringLiteral("daemon off;")});
    if (!nginx.waitForStarted(10000)) return std::nullopt;
    // Ready once it answers.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100)) return port;
        QThread::msleep(50);
    }
    return std::nullopt;
}

WrkFigures runWrk(int port, const QString &file, int connections) {
    QProcess wrk;
    const int threads = std::min(connections, 4);
    wrk.start(QStringLiteral("wrk"),
              {QStringLiteral("-t%1").arg(threads), QStringLiteral("-c%1").arg(connections),
               QStringLiteral("-d%1s").arg(SecondsPerPoint), QStringLiteral("--latency"),
               QStringLiteral("-H"), QStringLiteral("Connection: close"),
               QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(file)});
    wrk.waitForFinished((SecondsPerPoint + 30) * 1000);
    const QString output = QString::fromLocal8Bit(wrk.readAllStandardOutput());
    WrkFigures figures;
    const auto rate =
        QRegularExpression(QStringLiteral(R"(Requests/sec:\s+([\d.]+))")).match(output);
    figures.requestsPerSecond = rate.hasMatch() ? rate.captured(1).toDouble() : 0;
    const auto p99 = QRegularExpression(QStringLiteral(R"(\n\s+99%\s+(\S+))")).match(output);
    figures.p99 = p99.hasMatch() ? p99.captured(1) : QStringLiteral("-");
    const auto socketErrors =
        QRegularExpression(
            QStringLiteral(
                R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))"))
            .match(output);
    if (socketErrors.hasMatch())
        for (int i = 1; i <= 4; ++i)
            figures.errors += socketErrors.captured(i).toLongLong();
    const auto non2xx =
        QRegularExpression(QStringLiteral(R"(Non-2xx or 3xx responses: (\d+))")).match(output);
    if (non2xx.hasMatch()) figures.errors += non2xx.captured(1).toLongLong();
    if (!rate.hasMatch())
        std::fprintf(stderr, "wrk printed nothing usable:\n%s%s\n", qPrintable(output),
                     wrk.readAllStandardError().constData());
    return figures;
}

void stop(QProcess &process) {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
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
    const QString root = work.filePath(QStringLiteral("www"));
    QDir().mkpath(root);
    const std::pair<QString, qsizetype> files[] = {{QStringLiteral("small.txt"), 1024},
                                                   {QStringLiteral("large.txt"), 100 * 1024}};
    for (const auto &[name, size] : files)
        writeFile(root + QLatin1Char('/') + name, filler(size));

    QProcess host;
    QProcess nginx;
    const auto hostPort = startHost(host, root);
    const auto nginxPort = startNginx(nginx, work, root);
    if (!hostPort || !nginxPort) {
        std::fprintf(stderr, "could not start %s\n", hostPort ? "nginx" : "the web server host");
        stop(host);
        stop(nginx);
        return 1;
    }

    std::printf("wrk, %d s per point, \"Connection: close\"; nginx with one worker\n",
                SecondsPerPoint);
    std::printf("%-10s %5s  %12s %9s %7s  %12s %9s %7s  %7s\n", "file", "conns", "ours req/s",
                "p99", "errors", "nginx req/s", "p99", "errors", "ratio");
    for (const auto &[name, size] : files) {
        for (int connections : {1, 50, 200}) {
            const WrkFigures ours = runWrk(*hostPort, name, connections);
            const WrkFigures theirs = runWrk(*nginxPort, name, connections);
            const double ratio = theirs.requestsPerSecond > 0
                                     ? ours.requestsPerSecond / theirs.requestsPerSecond
                                     : 0;
            std::printf("%-10s %5d  %12.0f %9s %7lld  %12.0f %9s %7lld  %7.2f\n", qPrintable(name),
                        connections, ours.requestsPerSecond, qPrintable(ours.p99),
                        static_cast<long long>(ours.errors), theirs.requestsPerSecond,
                        qPrintable(theirs.p99), static_cast<long long>(theirs.errors), ratio);
            std::fflush(stdout);
        }
    }
    stop(host);
    stop(nginx);
    return 0;
}
