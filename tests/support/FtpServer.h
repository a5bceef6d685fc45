// A real FTP server on loopback for the tests: Debian's pyftpdlib run by /usr/bin/python3
// through ftp_server.py, on a free port, serving one user from a temporary root. Started in
// the constructor, stopped in the destructor.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

class FtpServer {
public:
    struct Options {
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("Secret-42");
        QString host = QStringLiteral("127.0.0.1");
        qint64 dropAfterBytes = -1;     // cut both connections once an upload has this many bytes
        qint64 readBytesPerSecond = -1; // take upload data no faster, like a slow line
        qint64 fileSizeLimit = -1;      // fail writes past this size, like a full disk
    };

    FtpServer();
    explicit FtpServer(const Options &options);
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    bool isRunning() const { return port_ != 0; }
    quint16 port() const { return port_; }
    QString host() const { return options_.host; }
    QString user() const { return options_.user; }
    QString password() const { return options_.password; }
    // A path under the server's root ("up/a.jpg").
    QString file(const QString &relative) const { return root_.filePath(relative); }
    // Makes a folder under the root, parents included.
    void makeFolder(const QString &relative) const;

private:
    void start();

    Options options_;
    QTemporaryDir root_;
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace testing_support
