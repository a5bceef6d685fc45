// 100 MB from Debian's nginx on loopback through ctlWSDownloader and through curl, and the
// update window's installer check (copy into a private folder, Ed25519 signature of the copy)
// beside sha512sum of the same file. Each pair runs alternately, ours then the anchor, seven
// rounds; medians of wall time and CPU time (ours in this process, the anchor's as a child)
// and the ratios ours / anchor.
#include "controls/update/SignedInstaller.h"
#include "controls/update/ctlWSDownloader.h"
#include "tests/support/NginxServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sodium.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr qint64 FileBytes = 100LL * 1024 * 1024;
constexpr int Rounds = 7;

struct Figures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

double seconds(const timeval &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs work and measures it; CPU time of this process and of children it waited for.
Figures measure(const std::function<bool()> &work) {
    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    if (!work()) std::fprintf(stderr, "a run failed\n");
    Figures figures;
    figures.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    return figures;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char *name, const char *anchorName, const std::vector<Figures> &ours,
            const std::vector<Figures> &anchor) {
    auto column = [](const std::vector<Figures> &runs, double Figures::*field) {
        std::vector<double> values;
        for (const auto &run : runs)
            values.push_back(run.*field);
        return median(values);
    };
    const double oursWall = column(ours, &Figures::wallSeconds);
    const double oursCpu = column(ours, &Figures::cpuSeconds);
    const double anchorWall = column(anchor, &Figures::wallSeconds);
    const double anchorCpu = column(anchor, &Figures::cpuSeconds);
    std::printf("%-26s wall %7.3f s  cpu %7.3f s\n", name, oursWall, oursCpu);
    std::printf("%-26s wall %7.3f s  cpu %7.3f s\n", anchorName, anchorWall, anchorCpu);
    std::printf("%-26s wall %7.2fx    cpu %7.2fx\n\n", "ratio", oursWall / anchorWall,
                oursCpu / anchorCpu);
    std::fflush(stdout);
}

QByteArray filler() {
    QByteArray bytes(FileBytes, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    return bytes;
}

bool download(int port, const QString &destination) {
    ctlWSDownloader control;
    bool ended = false;
    bool completed = false;
    QObject::connect(&control, &ctlWSDownloader::DownloadCompleted,
                     [&] { ended = completed = true; });
    QObject::connect(&control, &ctlWSDownloader::DownloadError, [&] { ended = true; });
    control.DownloadFile(QStringLiteral("127.0.0.1"), port, QStringLiteral("big.bin"), destination,
                         QStringLiteral("bench"));
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return completed && QFile(destination).size() == FileBytes;
}

bool runChild(const QString &program, const QStringList &arguments) {
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(program, arguments);
    return child.waitForFinished(120000) && child.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (sodium_init() < 0 || QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sha512sum")).isEmpty()) {
        std::fprintf(stderr, "bench_download needs libsodium, curl and sha512sum\n");
        return 1;
    }
    testing_support::NginxServer nginx;
    if (!nginx.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(nginx.failure()));
        return 1;
    }
    QTemporaryDir work;
    qputenv("XDG_CACHE_HOME", work.filePath(QStringLiteral("cache")).toUtf8());
    const QByteArray bytes = filler();
    const QString served = nginx.file(QStringLiteral("big.bin"));
    {
        QFile file(served);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), secretKey);
    const QByteArray key(reinterpret_cast<const char *>(publicKey), sizeof(publicKey));

    std::printf("100 MB over loopback from nginx, %d rounds, medians\n\n", Rounds);
    const QString ours = work.filePath(QStringLiteral("ours.bin"));
    const QString theirs = work.filePath(QStringLiteral("curl.bin"));
    std::vector<Figures> control, curl;
    for (int round = 0; round < Rounds; ++round) {
        control.push_back(measure([&] { return download(nginx.port(), ours); }));
        curl.push_back(measure([&] {
            return runChild(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"),
                                                     theirs, nginx.url("big.bin")});
        }));
    }
    report("ctlWSDownloader", "curl", control, curl);

    std::vector<Figures> check, sha;
    for (int round = 0; round < Rounds; ++round) {
        check.push_back(measure([&] {
            const auto copy = SignedInstaller::verifiedCopy(ours, signature, key);
            if (copy) SignedInstaller::removeCopy(*copy);
            return copy.has_value();
        }));
        sha.push_back(measure([&] { return runChild(QStringLiteral("sha512sum"), {ours}); }));
    }
    report("copy and signature check", "sha512sum", check, sha);
    return 0;
}
