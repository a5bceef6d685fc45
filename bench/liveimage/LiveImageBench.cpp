// The webcam's live image against the same work done by the usual tools: "webcam" and "thumb"
// requests of a 640x480 test-card frame answered by the webcam's main window in this process,
// in turns (A B A B) with the reference: TurboJPEG encoding the same picture at the same
// quality, the result written into nginx's root and nginx serving it. One client process
// (bench_http_client) makes every request of both sides over a new connection, so no side
// pays a client's start-up. Prints the medians over the rounds of wall and CPU time a request
// (ours: this process's main thread and the client; the reference: the encode, nginx's
// processes and the client) and the ratio ours / reference; the aim is at most 1.5.
// Usage: bench_liveimage [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "common/programsettings/ProgramSettings.h"
#include "platform/capture/CaptureWindow.h"
#include "tests/support/NginxServer.h"
#include "webcam/Master.h"
#include "webcam/webserver/WebServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <turbojpeg.h>

namespace {

constexpr int Quality = 60;

// The one client process of both sides.
class Client {
public:
    Client() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationDirPath() +
                       QStringLiteral("/bench_http_client"));
    }
    ~Client() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool isRunning() { return process_.waitForStarted(10000); }

    struct Fetch {
        int status = 0;
        qint64 bytes = 0;
        double wallSeconds = 0;
    };
    // This process's events run meanwhile: it may be the server.
    std::optional<Fetch> get(int port, const QString &path, const QString &into = {}) {
        const QByteArray line = ask(QStringLiteral("%1 %2 %3").arg(port).arg(path, into));
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3 || fields[0].toInt() != 200) return std::nullopt;
        return Fetch{fields[0].toInt(), fields[1].toLongLong(), fields[2].toDouble() / 1e9};
    }
    double cpuSeconds() { return ask(QStringLiteral("cpu")).toDouble(); }

private:
    QByteArray ask(const QString &command) {
        process_.write(command.trimmed().toUtf8() + '\n');
        while (!process_.canReadLine() && process_.state() == QProcess::Running)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return process_.readLine().trimmed();
    }

    QProcess process_;
};

// The reference's encoder: TurboJPEG over the picture's RGB rows, 4:2:0, as the live image is.
class ReferenceEncoder {
public:
    ReferenceEncoder()
        : handle_(tjInitCompress()) {}
    ~ReferenceEncoder() {
        tjFree(buffer_);
        tjDestroy(handle_);
    }
    ReferenceEncoder(const ReferenceEncoder &) = delete;
    ReferenceEncoder &operator=(const ReferenceEncoder &) = delete;

    bool encodeInto(const QImage &picture, const QString &file) {
        // A buffer of the largest size the picture can take, made once, as an encoder that
        // runs for every request keeps it.
        const unsigned long capacity = tjBufSize(picture.width(), picture.height(), TJSAMP_420);
        if (capacity > capacity_) {
            tjFree(buffer_);
            buffer_ = tjAlloc(static_cast<int>(capacity));
            capacity_ = buffer_ ? capacity : 0;
        }
        unsigned long size = capacity_;
        if (tjCompress2(handle_, picture.constBits(), picture.width(),
                        static_cast<int>(picture.bytesPerLine()), picture.height(), TJPF_RGB,
                        &buffer_, &size, TJSAMP_420, Quality, TJFLAG_NOREALLOC) != 0)
            return false;
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               out.write(reinterpret_cast<const char *>(buffer_), qint64(size)) == qint64(size);
    }

private:
    tjhandle handle_;
    unsigned char *buffer_ = nullptr;
    unsigned long capacity_ = 0;
};

// The test card's size is chosen in its format dialog, as a user would.
bool chooseFrameSize(webcam::Master &master, QSize size) {
    auto *window = master.Mira->findChild<capture::CaptureWindow *>();
    if (!window) return false;
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        auto *sizes = dialog->findChild<QComboBox *>();
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (!sizes || !buttons) return;
        const int index = sizes->findData(size);
        if (index < 0) return;
        sizes->setCurrentIndex(index);
        buttons->button(QDialogButtonBox::Ok)->click();
        chosen = true;
    });
    win::SendMessage(win::handleOf(window), capture::WM_CAP_DLG_VIDEOFORMAT, 0, 0);
    return chosen;
}

struct Setup {
    webcam::Master &master;
    testing_support::NginxServer &nginx;
    Client &client;
    const QTemporaryDir &work;
    const bench::Options &options;
};

bool benchKeyword(const Setup &setup, const QString &keyword, QSize expected) {
    const int ourPort = setup.master.www->Port();
    const QString live = QStringLiteral("/zvh_execute$") + keyword;
    const QString answerFile = setup.work.filePath(QStringLiteral("answer.jpg"));
    if (!setup.client.get(ourPort, live, answerFile)) return false;
    const QImage picture = QImage(answerFile).convertToFormat(QImage::Format_RGB888);
    if (picture.size() != expected) {
        std::fprintf(stderr, "%s: the answer is %dx%d\n", qPrintable(keyword), picture.width(),
                     picture.height());
        return false;
    }
    ReferenceEncoder encoder;
    const QString served = setup.nginx.file(QStringLiteral("live.jpg"));
    if (!encoder.encodeInto(picture, served) || !setup.client.get(setup.nginx.port(), "/live.jpg"))
        return false;
    const pid_t nginxPid = static_cast<pid_t>(setup.nginx.processId());
    const int requests = setup.options.quick ? 10 : 40;

    bench::Series ours, reference;
    const auto round = [&](bench::Series &series, const std::function<bool(bench::Cost &)> &one,
                           const std::function<double()> &serverCpu) {
        const double cpuBefore =
            bench::threadCpuSeconds() + setup.client.cpuSeconds() + serverCpu();
        bench::Cost total;
        for (int i = 0; i < requests; ++i)
            if (!one(total)) return false;
        total.cpuSeconds =
            bench::threadCpuSeconds() + setup.client.cpuSeconds() + serverCpu() - cpuBefore;
        series.add(total, requests, 1e-3);
        return true;
    };
    const bool ok = bench::inTurns(
        setup.options.rounds,
        {[&] {
             return round(
                 ours,
                 [&](bench::Cost &total) {
                     const auto fetch = setup.client.get(ourPort, live);
                     if (fetch) total.wallSeconds += fetch->wallSeconds;
                     return fetch.has_value();
                 },
                 [] { return 0.0; });
         },
         [&] {
             return round(
                 reference,
                 [&](bench::Cost &total) {
                     bool encoded = false;
                     total.wallSeconds += bench::measure([&] {
                                              encoded = encoder.encodeInto(picture, served);
                                          }).wallSeconds;
                     const auto fetch = setup.client.get(setup.nginx.port(), "/live.jpg");
                     if (fetch) total.wallSeconds += fetch->wallSeconds;
                     return encoded && fetch.has_value();
                 },
                 [nginxPid] { return bench::runningCpuSeconds(nginxPid); });
         }});
    if (!ok) {
        std::fprintf(stderr, "%s: a request failed\n", qPrintable(keyword));
        return false;
    }
    const bench::Aim aim{bench::Aim::Kind::AtMost, 1.5};
    const QString label =
        QStringLiteral("%1 %2x%3").arg(keyword).arg(expected.width()).arg(expected.height());
    bench::printFigure((label + " wall a request").toStdString(), ours.wall, reference.wall, "ms",
                       aim);
    bench::printFigure((label + " CPU a request").toStdString(), ours.cpu, reference.cpu, "ms",
                       aim);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    const bench::Options options = bench::parseOptions(argc, argv);
    QTemporaryDir work;
    qputenv("MORVANEL_CONFIG_HOME", work.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    QDir(work.path()).mkpath(QStringLiteral("www"));
    QDir::setCurrent(work.path());
    const auto set = [](const char *section, const char *key, const QString &value) {
        programsettings::WriteSetting(QStringLiteral("VELSTRO"), QLatin1String(section),
                                      QLatin1String(key), value);
    };
    set("WWW", "Port", QStringLiteral("0"));
    set("WWW", "Path", work.filePath(QStringLiteral("www")));
    set("PREF", "AHANGUP", QStringLiteral(" 0"));
    // A first run holds the web server back until its dialog is confirmed.
    set("FT", "FIRSTTIME", QStringLiteral("NO"));
    testing_support::NginxServer nginx;
    if (!nginx.isRunning()) {
        std::fprintf(stderr, "nginx did not start: %s\n", qPrintable(nginx.failure()));
        return 1;
    }
    Client client;
    if (!client.isRunning()) {
        std::fprintf(stderr, "bench_http_client did not start\n");
        return 1;
    }
    webcam::Master &master = webcam::Master::instance();
    if (!chooseFrameSize(master, QSize(640, 480))) {
        std::fprintf(stderr, "the test card's size could not be chosen\n");
        return 1;
    }
    bench::printHeading("Live image of the test card, a request over a new connection each",
                        "the webcam's main window answering zvh_execute$<keyword> in this "
                        "process",
                        "TurboJPEG encoding the same picture at the same quality into nginx's "
                        "root, nginx (one worker) serving it",
                        options.rounds);
    const Setup setup{master, nginx, client, work, options};
    bool ok = benchKeyword(setup, QStringLiteral("webcam"), QSize(640, 480));
    ok = benchKeyword(setup, QStringLiteral("thumb"), QSize(160, 120)) && ok;
    webcam::Master::unload();
    return ok ? 0 : 1;
}
