// Uploads of 50 MB and 500 MB to a loopback FTP server (active mode) through the FTP transfer
// control, with a progress bar fed by its TransferInProgress event as a host feeds one, through
// the baby monitor's own FTP client (100-byte writes, a progress text in a status label for
// every block), and through the curl command line, alternating run by run (A B C A B C). Prints the
// median wall and CPU time of each and their ratios. The control runs inside its host; curl starts
// a process each time, so curl's start-up (timed on "curl --version" beside every run) is taken off
// its figures. The files live in /dev/shm when it exists, so the disk does not set the pace. Usage:
// bench_ftp [runs]   (5 by default)
#include "controls/ftptransfer/FTPTransfer.h"
#include "monitor/Internet.h"
#include "tests/support/FtpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;

struct Cost {
    double wall = -1;
    double cpu = 0;
};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

Cost controlUpload(const testing_support::FtpServer &server, const QString &localFile) {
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
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    control.Connect();
    control.SendFile(localFile, QStringLiteral("control.bin"));
    Cost cost{clock.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpuBefore};
    control.Disconnect();
    if (!finished) cost.wall = -1;
    return cost;
}

Cost monitorUpload(const testing_support::FtpServer &server, const QString &localFile) {
    QLabel status;
    status.show();
    monitor::Internet client([&status](const QString &text) { status.setText(text); });
    client.Beep = [] {};
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    client.FtpConnect(server.host(), server.port(), server.user(), server.password());
    const bool sent = client.FtpUploadFile(localFile, QStringLiteral("monitor.bin"));
    Cost cost{clock.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpuBefore};
    client.FtpDisconnect();
    if (!sent) cost.wall = -1;
    return cost;
}

Cost runCurl(const QStringList &arguments) {
    QProcess curl;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(600000) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0)
        return {};
    return {clock.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

Cost curlUpload(const testing_support::FtpServer &server, const QString &localFile) {
    const QString url =
        QStringLiteral("ftp://%1:%2/curl.bin").arg(server.host()).arg(server.port());
    return runCurl({QStringLiteral("--silent"), QStringLiteral("--show-error"),
                    QStringLiteral("--ftp-port"), QStringLiteral("-"), QStringLiteral("--user"),
                    server.user() + QLatin1Char(':') + server.password(),
                    QStringLiteral("--upload-file"), localFile, url});
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(const Cost &cost) {
        wall.push_back(cost.wall);
        cpu.push_back(cost.cpu);
    }
};

bool measure(const testing_support::FtpServer &server, const QString &folder, qint64 bytes,
             int runs) {
    const QString localFile = folder + QStringLiteral("/upload.bin");
    if (!writeTestFile(localFile, bytes)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return false;
    }
    Series ours;
    Series monitorClient;
    Series curl;
    Series startUp;
    for (int run = 0; run < runs; ++run) {
        const Cost control = controlUpload(server, localFile);
        QFile::remove(server.file(QStringLiteral("control.bin")));
        const Cost lunet = monitorUpload(server, localFile);
        QFile::remove(server.file(QStringLiteral("monitor.bin")));
        const Cost start = runCurl({QStringLiteral("--version")});
        const Cost other = curlUpload(server, localFile);
        QFile::remove(server.file(QStringLiteral("curl.bin")));
        if (control.wall < 0 || lunet.wall < 0 || other.wall < 0 || start.wall < 0) {
            std::fprintf(stderr,
                         "an upload failed (FTPTransfer %.3f s, lunet %.3f s, curl %.3f s)\n",
                         control.wall, lunet.wall, other.wall);
            return false;
        }
        ours.add(control);
        monitorClient.add(lunet);
        curl.add(other);
        startUp.add(start);
    }
    QFile::remove(localFile);
    const double oursWall = median(ours.wall);
    const double oursCpu = median(ours.cpu);
    const double curlWall = median(curl.wall) - median(startUp.wall);
    const double curlCpu = std::max(median(curl.cpu) - median(startUp.cpu), 1e-3);
    const double megabytes = double(bytes) / MiB;
    std::printf("%.0f MB upload, median of %d alternating runs, active mode\n", megabytes, runs);
    std::printf("  FTPTransfer  wall %7.3f s  %7.1f MB/s  CPU %7.3f s\n", oursWall,
                megabytes / oursWall, oursCpu);
    std::printf("  curl         wall %7.3f s  %7.1f MB/s  CPU %7.3f s  (start-up %.3f s, %.3f s "
                "CPU, taken off)\n",
                curlWall, megabytes / curlWall, curlCpu, median(startUp.wall), median(startUp.cpu));
    std::printf("  ratio FTPTransfer / curl: wall %.2f  CPU %.2f\n", oursWall / curlWall,
                oursCpu / curlCpu);
    const double lunetWall = median(monitorClient.wall);
    const double lunetCpu = median(monitorClient.cpu);
    std::printf("  lunet client wall %7.3f s  %7.1f MB/s  CPU %7.3f s\n", lunetWall,
                megabytes / lunetWall, lunetCpu);
    std::printf("  ratio lunet client / curl: wall %.2f  CPU %.2f\n", lunetWall / curlWall,
                lunetCpu / curlCpu);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The server's root and the local file both go to memory when it can hold them.
    if (QDir(QStringLiteral("/dev/shm")).exists()) qputenv("TMPDIR", "/dev/shm");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir local;
    testing_support::FtpServer server;
    if (!local.isValid() || !server.isRunning()) {
        std::fprintf(stderr, "the FTP server or the local folder is missing\n");
        return 1;
    }
    for (const qint64 bytes : {50 * MiB, 500 * MiB})
        if (!measure(server, local.path(), bytes, runs)) return 1;
    return 0;
}
