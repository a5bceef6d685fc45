// 50 MB through the FTP transfer control and through curl to the same loopback FTP server
// (both in active mode), best of five runs each, and the ratio between them.
#include "controls/ftptransfer/FTPTransfer.h"
#include "tests/support/FtpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 FileBytes = 50LL * 1024 * 1024;
constexpr int Runs = 5;

bool writeTestFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 131) ^ (i >> 7));
    for (qint64 written = 0; written < FileBytes; written += chunk.size())
        if (file.write(chunk) != chunk.size()) return false;
    return true;
}

double controlSeconds(const testing_support::FtpServer &server, const QString &localFile) {
    FTPTransfer control;
    control.setURL(server.host());
    control.setPort(static_cast<std::int16_t>(server.port()));
    control.setUsername(server.user());
    control.setPassword(server.password());
    bool finished = false;
    QObject::connect(&control, &FTPTransfer::Transfered, [&finished] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    control.Connect();
    control.SendFile(localFile, QStringLiteral("control.bin"));
    const double seconds = clock.nsecsElapsed() / 1e9;
    control.Disconnect();
    return finished ? seconds : -1;
}

double curlSeconds(const testing_support::FtpServer &server, const QString &localFile) {
    QProcess curl;
    const QString url =
        QStringLiteral("ftp://%1:%2/curl.bin").arg(server.host()).arg(server.port());
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("--silent"), QStringLiteral("--show-error"),
                QStringLiteral("--ftp-port"), QStringLiteral("-"), QStringLiteral("--user"),
                server.user() + QLatin1Char(':') + server.password(),
                QStringLiteral("--upload-file"), localFile, url});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0) return -1;
    return clock.nsecsElapsed() / 1e9;
}

double best(const std::function<double()> &run) {
    double fastest = -1;
    for (int i = 0; i < Runs; ++i) {
        const double seconds = run();
        if (seconds < 0) return -1;
        fastest = fastest < 0 ? seconds : std::min(fastest, seconds);
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir local;
    const QString localFile = local.filePath(QStringLiteral("upload.bin"));
    if (!writeTestFile(localFile)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    testing_support::FtpServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }
    const double control = best([&] { return controlSeconds(server, localFile); });
    const double curl = best([&] { return curlSeconds(server, localFile); });
    if (control < 0 || curl < 0) {
        std::fprintf(stderr, "an upload failed (FTPTransfer %.3f s, curl %.3f s)\n", control, curl);
        return 1;
    }
    const double megabytes = FileBytes / (1024.0 * 1024.0);
    std::printf("50 MB upload, best of %d, loopback FTP server, active mode\n", Runs);
    std::printf("  FTPTransfer  %7.3f s  %8.1f MB/s\n", control, megabytes / control);
    std::printf("  curl         %7.3f s  %8.1f MB/s\n", curl, megabytes / curl);
    std::printf("  ratio FTPTransfer / curl: %.2f\n", control / curl);
    return 0;
}
