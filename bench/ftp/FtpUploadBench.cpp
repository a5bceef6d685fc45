// Uploads of 50 MB and 500 MB to a loopback FTP server (active mode) through the FTP transfer
// control, with a progress bar fed by its TransferInProgress event as a host feeds one, through
// the baby monitor's own FTP client (100-byte writes, a progress text in a status label for
// every block), and through the curl command line, in turns (A B C A B C). Prints the median
// wall and CPU time of each and their ratios to curl. The control runs inside its host; curl
// starts a process each time, so curl's bare start-up, measured once, is taken off its figures.
// The files live in /dev/shm when it exists, so the disk does not set the pace.
// Usage: bench_ftp [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "controls/ftptransfer/FTPTransfer.h"
#include "monitor/Internet.h"
#include "tests/support/FtpServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 MiB = 1024 * 1024;

bool writeTestFile(const QString &path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(MiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 131) ^ (i >> 7));
    for (qint64 written = 0; written < bytes; written += chunk.size())
        if (file.write(chunk) != chunk.size()) return false;
    return true;
}

bool controlUpload(const testing_support::FtpServer &server, const QString &localFile,
                   bench::Series &series) {
    FTPTransfer control;
    control.setURL(server.host());
    control.setPort(static_cast<std::int16_t>(server.port()));
    control.setUsername(server.user());
    control.setPassword(server.password());
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.show();
    bool finished = false;
    QObject::connect(
        &control, &FTPTransfer::TransferInProgress, &bar,
        [&bar](std::int16_t value, std::int32_t, std::int32_t) { bar.setValue(value); });
    QObject::connect(&control, &FTPTransfer::Transfered, [&finished] { finished = true; });
    series.add(bench::measure([&] {
        control.Connect();
        control.SendFile(localFile, QStringLiteral("control.bin"));
    }));
    control.Disconnect();
    QFile::remove(server.file(QStringLiteral("control.bin")));
    return finished;
}

bool monitorUpload(const testing_support::FtpServer &server, const QString &localFile,
                   bench::Series &series) {
    QLabel status;
    status.show();
    monitor::Internet client([&status](const QString &text) { status.setText(text); });
    client.Beep = [] {};
    bool sent = false;
    series.add(bench::measure([&] {
        client.FtpConnect(server.host(), server.port(), server.user(), server.password());
        sent = client.FtpUploadFile(localFile, QStringLiteral("monitor.bin"));
    }));
    client.FtpDisconnect();
    QFile::remove(server.file(QStringLiteral("monitor.bin")));
    return sent;
}

bool curlUpload(const testing_support::FtpServer &server, const QString &localFile,
                const bench::Cost &startUp, bench::Series &series) {
    const QString url =
        QStringLiteral("ftp://%1:%2/curl.bin").arg(server.host()).arg(server.port());
    const bench::ChildRun run =
        bench::runChild({"curl", "--silent", "--show-error", "--ftp-port", "-", "--user",
                         (server.user() + QLatin1Char(':') + server.password()).toStdString(),
                         "--upload-file", localFile.toStdString(), url.toStdString()});
    series.add(run.cost - startUp);
    QFile::remove(server.file(QStringLiteral("curl.bin")));
    return run.ok;
}

bool measure(const testing_support::FtpServer &server, const QString &folder, qint64 bytes,
             int rounds, const bench::Cost &curlStart) {
    const QString localFile = folder + QStringLiteral("/upload.bin");
    if (!writeTestFile(localFile, bytes)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return false;
    }
    bench::Series control, lunet, curl;
    const bool ok =
        bench::inTurns(rounds, {[&] { return controlUpload(server, localFile, control); },
                                [&] { return monitorUpload(server, localFile, lunet); },
                                [&] { return curlUpload(server, localFile, curlStart, curl); }});
    QFile::remove(localFile);
    if (!ok) {
        std::fprintf(stderr, "an upload failed\n");
        return false;
    }
    const QString size = QStringLiteral("%1 MB ").arg(bytes / MiB);
    bench::printFigure((size + "FTPTransfer / curl, wall").toStdString(), control.wall, curl.wall,
                       "s");
    bench::printFigure((size + "FTPTransfer / curl, CPU").toStdString(), control.cpu, curl.cpu,
                       "s");
    bench::printFigure((size + "lunet client / curl, wall").toStdString(), lunet.wall, curl.wall,
                       "s");
    bench::printFigure((size + "lunet client / curl, CPU").toStdString(), lunet.cpu, curl.cpu, "s");
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The server's root and the local file both go to memory when it can hold them.
    if (QDir(QStringLiteral("/dev/shm")).exists()) qputenv("TMPDIR", "/dev/shm");
    const bench::Options options = bench::parseOptions(argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir local;
    testing_support::FtpServer server;
    if (!local.isValid() || !server.isRunning()) {
        std::fprintf(stderr, "the FTP server or the local folder is missing\n");
        return 1;
    }
    bench::printHeading("Uploads to a loopback FTP server, active mode",
                        "the FTP transfer control with a progress bar, then the baby monitor's "
                        "client; each turn runs both, then curl",
                        "curl --upload-file --ftp-port -", options.rounds);
    const bench::Cost curlStart = bench::startUpOf({"curl", "--version"});
    bench::printStartUp("curl", curlStart);
    const std::vector<qint64> sizes =
        options.quick ? std::vector<qint64>{20 * MiB} : std::vector<qint64>{50 * MiB, 500 * MiB};
    for (const qint64 bytes : sizes)
        if (!measure(server, local.path(), bytes, options.rounds, curlStart)) return 1;
    return 0;
}
