/*
 * Writes an nginx configuration into a temporary folder, starts nginx on it and waits until the
 * port accepts a connection. The constructor repeats this a few times, choosing a port anew each
 * time. After a failed wait port_ goes back to 0, so isRunning holds only if an attempt succeeded.
 * failure_ keeps the latest reason, even when a later attempt succeeds.
 */
#include "tests/support/NginxServer.h"
#include "tests/support/UnusedPort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr int StartAttempts = 3;

QString nginxProgram() {
    // Given folders, findExecutable looks only there and not in PATH, so /usr/sbin is searched
    // even for a user whose PATH leaves it out. The result is empty when neither has nginx.
    return QStandardPaths::findExecutable(
        QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

QString configuration(const QString &prefix, quint16 port) {
    // Run as root (a container), nginx hands its worker to "nobody", who could not read the
    // private temporary root.
    const QString user = ::geteuid() == 0 ? QStringLiteral("user root;\n") : QString();
    // The pid file, error log and temporary folders all lie under prefix, so an ordinary user can
    // run the server and two servers do not share files.
    return user + QStringLiteral(R"(worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 256; }
http {
    access_log off;
    default_type application/octet-stream;
    client_body_temp_path %1/body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    server {
        listen 127.0.0.1:%2;
        root %1/root;
    }
}
)")
                      .arg(prefix)
                      .arg(port);
}

} // namespace

NginxServer::NginxServer() {
    // The condition does the work: the loop ends at the first start that succeeds.
    for (int attempt = 0; attempt < StartAttempts && !start(); ++attempt) {
    }
}

NginxServer::~NginxServer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // On the terminate signal the master stops its worker before it exits, so kill is only the
    // fallback.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString NginxServer::hostAndPort() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString NginxServer::url(const QString &relative) const {
    return QStringLiteral("http://") + hostAndPort() + QLatin1Char('/') + relative;
}

QString NginxServer::file(const QString &relative) const {
    const QString path = work_.filePath(QStringLiteral("root/") + relative);
    // For "autoupdate/studio.auf" this makes root/autoupdate; the file itself is left to the
    // caller.
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

bool NginxServer::start() {
    const QString program = nginxProgram();
    if (program.isEmpty()) {
        failure_ = QStringLiteral("nginx is not installed (Debian package nginx-light)");
        return false;
    }
    const QString prefix = work_.path();
    QDir().mkpath(prefix + QStringLiteral("/root"));
    // A port taken between the probe and nginx's bind is tried again with another.
    const quint16 port = testing_support::unusedPort();
    QFile config(prefix + QStringLiteral("/nginx.conf"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        config.write(configuration(prefix, port).toUtf8()) < 0) {
        failure_ = QStringLiteral("cannot write the nginx configuration");
        return false;
    }
    // Closing writes out what is still buffered, which must happen before nginx reads the file.
    config.close();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // With "daemon off" the master stays the process started here, so its state, its id and
    // terminate refer to the real server. "-e" gives it a writable log before it has read the
    // configuration.
    process_.start(program, {QStringLiteral("-p"), prefix, QStringLiteral("-c"), config.fileName(),
                             QStringLiteral("-e"), prefix + QStringLiteral("/error.log"),
                             QStringLiteral("-g"), QStringLiteral("daemon off;")});
    if (!process_.waitForStarted(10000)) {
        failure_ = QStringLiteral("nginx did not start");
        return false;
    }
    // Set before the server is known to answer, because answers() connects to it.
    port_ = port;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        if (answers()) return true;
        // A pause of 50 ms between probes that ends early when nginx exits, as it does when it
        // cannot bind its port.
        process_.waitForFinished(50);
    }
    process_.waitForFinished(5000);
    failure_ =
        QStringLiteral("nginx did not answer: ") + QString::fromLocal8Bit(process_.readAll());
    port_ = 0;
    return false;
}

// An accepted connection is enough; no request is sent.
bool NginxServer::answers() const {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port_);
    return probe.waitForConnected(1000);
}

} // namespace testing_support
