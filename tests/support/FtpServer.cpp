/*
 * Runs the Python server script as a child process and learns from its output which port it took.
 * The constructor blocks until that line arrives or the wait is given up; port_ stays 0 when
 * starting fails, which is what isRunning goes by. The destructor ends the process before the
 * temporary root it serves is removed.
 */
#include "tests/support/FtpServer.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <gtest/gtest.h>

namespace testing_support {

FtpServer::FtpServer()
    : FtpServer(Options{}) {}

FtpServer::FtpServer(const Options &options)
    : options_(options) {
    start();
}

FtpServer::~FtpServer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // The polite request gets ten seconds; kill cannot be ignored and is the fallback.
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void FtpServer::start() {
    EXPECT_TRUE(root_.isValid());
    const QString script = sourceDir() + QStringLiteral("/tests/support/ftp_server.py");
    QStringList arguments{
        script,        QStringLiteral("--root"),     root_.path(),      QStringLiteral("--user"),
        options_.user, QStringLiteral("--password"), options_.password, QStringLiteral("--host"),
        options_.host};
    // An option left at -1 is not passed on. Zero is a real limit for the dropped upload and the
    // file size, but for the read rate it means no limit.
    if (options_.dropAfterBytes >= 0)
        arguments << QStringLiteral("--drop-after") << QString::number(options_.dropAfterBytes);
    if (options_.readBytesPerSecond > 0)
        arguments << QStringLiteral("--read-limit") << QString::number(options_.readBytesPerSecond);
    if (options_.fileSizeLimit >= 0)
        arguments << QStringLiteral("--file-size-limit") << QString::number(options_.fileSizeLimit);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Discarded, so that the server's messages cannot fill a pipe that nobody reads.
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_.waitForStarted(10000)) {
        ADD_FAILURE() << "the FTP server did not start";
        return;
    }
    QByteArray output;
    const QDeadlineTimer deadline(20000);
    // The line may arrive in pieces, so output is gathered up to the first line end; a server that
    // has already exited ends the loop early.
    while (!deadline.hasExpired() && !output.contains('\n')) {
        if (process_.state() == QProcess::NotRunning) break;
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        output += process_.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        ADD_FAILURE() << "the FTP server did not report its port: " << output.toStdString();
        return;
    }
    // "PORT 40123" leaves "40123" after its first five characters; text that is no number gives 0,
    // which counts as not running.
    port_ = static_cast<quint16>(line.mid(5).toUInt());
}

void FtpServer::makeFolder(const QString &relative) const {
    EXPECT_TRUE(QDir(root_.path()).mkpath(relative)) << relative.toStdString();
}

} // namespace testing_support
