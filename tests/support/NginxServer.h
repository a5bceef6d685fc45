// A real HTTP server on loopback for tests and benchmarks: Debian's nginx on a free port,
// one worker, serving a temporary root folder with a configuration and logs of its own.
// Started in the constructor, stopped in the destructor. Needs no test framework, so the
// benchmarks use it too.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    bool isRunning() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // "127.0.0.1:port", as an address's host part names it.
    QString hostAndPort() const;
    // "http://127.0.0.1:port/" + relative.
    QString url(const QString &relative) const;
    // A path under the served root ("autoupdate/studio.auf"); folders are made as needed.
    QString file(const QString &relative) const;
    // The master process (its worker is its child), for a benchmark that counts their CPU.
    qint64 processId() const { return process_.processId(); }
    // Why it did not start.
    QString failure() const { return failure_; }

private:
    bool start();
    bool answers() const;

    QTemporaryDir work_;
    QProcess process_;
    quint16 port_ = 0;
    QString failure_;
};

} // namespace testing_support
