// 100 MB from Debian's nginx on loopback through ctlWSDownloader and through curl, and the
// update window's installer check (copy into a private folder, Ed25519 signature of the copy)
// beside sha512sum of the same file. Each pair runs in turns, ours then the anchor; medians
// of wall time and CPU time (ours in this process, the anchor's its own as a child, less its
// bare start-up, since starting a program is not the download or the check) and the ratios
// ours / anchor.
// Usage: bench_download [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "controls/update/SignedInstaller.h"
#include "controls/update/ctlWSDownloader.h"
#include "tests/support/NginxServer.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <sodium.h>

namespace {

// Not constant, because --quick lowers it in main. That has to happen before filler() and
// download() read it, since one makes the file of this size and the other checks for it.
qint64 FileBytes = 100LL * 1024 * 1024;

void report(const char *name, const char *anchorName, const bench::Series &ours,
            const bench::Series &anchor) {
    bench::printFigure(std::string(name) + " / " + anchorName + ", wall", ours.wall, anchor.wall,
                       "s");
    bench::printFigure(std::string(name) + " / " + anchorName + ", CPU", ours.cpu, anchor.cpu, "s");
}

// Random bytes cannot be compressed on the way. The buffer may start uninitialised because
// randombytes_buf overwrites all of it; main has called sodium_init by then.
QByteArray filler() {
    QByteArray bytes(FileBytes, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    return bytes;
}

// Turns the control's signals into a plain result. Either signal sets ended and stops the loop,
// but only DownloadCompleted sets completed. The size on disk must match too, 104857600 bytes in a
// full run.
bool download(int port, const QString &destination) {
    ctlWSDownloader control;
    bool ended = false;
    bool completed = false;
    QObject::connect(&control, &ctlWSDownloader::DownloadCompleted,
                     [&] { ended = completed = true; });
    QObject::connect(&control, &ctlWSDownloader::DownloadError, [&] { ended = true; });
    control.DownloadFile(QStringLiteral("127.0.0.1"), port, QStringLiteral("big.bin"), destination,
                         QStringLiteral("bench"));
    // WaitForMoreEvents sleeps until something arrives. Polling instead would add idle spinning to
    // the CPU time measured around this call.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return completed && QFile(destination).size() == FileBytes;
}

} // namespace

// A program's run less its bare start.
bool runAnchor(const std::vector<std::string> &argv, const bench::Cost &startUp,
               bench::Series &series) {
    const bench::ChildRun run = bench::runChild(argv);
    series.add(run.cost - startUp);
    return run.ok;
}

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::parseOptions(argc, argv);
    // Must come before filler() makes the bytes.
    if (options.quick) FileBytes = 20LL * 1024 * 1024;
    QApplication app(argc, argv);
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure.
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
    // Puts whatever follows XDG_CACHE_HOME inside the temporary folder, which is deleted at the
    // end of the run.
    qputenv("XDG_CACHE_HOME", work.filePath(QStringLiteral("cache")).toUtf8());
    const QByteArray bytes = filler();
    const QString served = nginx.file(QStringLiteral("big.bin"));
    {
        // The enclosing block closes the file, and so flushes it, before nginx is asked for it.
        QFile file(served);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // A fresh key pair for each run, used only to sign the test bytes.
    crypto_sign_keypair(publicKey, secretKey);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // Signs the same bytes that nginx serves, so the signature fits the downloaded file as well.
    // The length is not asked for, since the buffer already has the fixed size crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), secretKey);
    const QByteArray key(reinterpret_cast<const char *>(publicKey), sizeof(publicKey));

    bench::printHeading(QStringLiteral("%1 MB over loopback from nginx, then the installer check")
                            .arg(FileBytes / (1024 * 1024))
                            .toStdString(),
                        "ctlWSDownloader; SignedInstaller's private copy and signature check",
                        "curl -s -o; sha512sum of the same file", options.rounds);
    // Each anchor program has its own start-up figure, taken once and subtracted from its own
    // runs.
    const bench::Cost curlStart = bench::startUpOf({"curl", "--version"});
    bench::printStartUp("curl", curlStart);
    const bench::Cost shaStart = bench::startUpOf({"sha512sum", "--version"});
    bench::printStartUp("sha512sum", shaStart);
    // This file outlives the first comparison: the last download is the input of both the
    // installer check and sha512sum.
    const QString ours = work.filePath(QStringLiteral("ours.bin"));
    const std::string theirs = work.filePath(QStringLiteral("curl.bin")).toStdString();
    bench::Series control, curl;
    bool ok = bench::inTurns(
        options.rounds,
        {[&] {
             bool done = false;
             // The whole of download() is timed, including building the control and checking the
             // size.
             control.add(bench::measure([&] { done = download(nginx.port(), ours); }));
             return done;
         },
         [&] {
             return runAnchor({"curl", "-s", "-o", theirs, nginx.url("big.bin").toStdString()},
                              curlStart, curl);
         }});
    report("ctlWSDownloader", "curl", control, curl);

    bench::Series check, sha;
    // The && skips this comparison when a download failed, since it needs ours.bin to be complete.
    ok = ok && bench::inTurns(
                   options.rounds,
                   {[&] {
                        bool verified = false;
                        check.add(bench::measure([&] {
                            // The copy is removed inside the timed step, so its deletion counts in
                            // our figure and copies do not pile up over the rounds. An empty
                            // result means the check failed, and the round with it.
                            const auto copy = SignedInstaller::verifiedCopy(ours, signature, key);
                            if (copy) SignedInstaller::removeCopy(*copy);
                            verified = copy.has_value();
                        }));
                        return verified;
                    },
                    [&] {
                        // Hashes the very file that was copied and verified in our turn, so both
                        // sides read the same bytes.
                        return runAnchor({"sha512sum", ours.toStdString()}, shaStart, sha);
                    }});
    report("copy and signature check", "sha512sum", check, sha);
    if (!ok) std::fprintf(stderr, "a run failed\n");
    // Failures of either comparison end up in ok, so the exit code covers both.
    return ok ? 0 : 1;
}
