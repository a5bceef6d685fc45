// The webcam's live image against what the same work costs elsewhere: one "webcam" and one
// "thumb" request of a 640x480 test-card frame, answered by the webcam's main window in this
// process and fetched by curl over loopback, alternated (A B A B) with the reference: curl
// fetching a file of the same bytes from one nginx worker, plus tjbench's time to encode the
// same picture at the same quality. Prints the medians of wall and CPU time per request and
// the ratio ours / reference (the goal is at most 1.5).
#include "common/programsettings/ProgramSettings.h"
#include "platform/capture/CaptureWindow.h"
#include "tests/support/NginxServer.h"
#include "webcam/Master.h"
#include "webcam/webserver/WebServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Rounds = 40;
constexpr int Quality = 60;

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of a process and its children that are still running (nginx's worker).
double processTreeCpuSeconds(qint64 pid) {
    double total = 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
    }
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray &child : children.readAll().simplified().split(' '))
            if (!child.isEmpty()) total += processTreeCpuSeconds(child.toLongLong());
    return total;
}

struct Sample {
    double wallMs;
    double cpuMs;
};

// curl fetches the URL to a file while this process's event loop runs (it may be the server).
std::optional<Sample> fetch(const QString &url, const QString &into,
                            const std::function<double()> &serverCpu) {
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN) + serverCpu();
    QElapsedTimer wall;
    wall.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-m"),
                QStringLiteral("10"), QStringLiteral("-o"), into, url});
    while (curl.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double wallMs = wall.nsecsElapsed() / 1e6;
    if (curl.exitCode() != 0) return std::nullopt;
    return Sample{wallMs, (cpuSeconds(RUSAGE_CHILDREN) + serverCpu() - cpuBefore) * 1e3};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// tjbench's milliseconds to compress the picture once (4:2:0, the live image's quality).
std::optional<double> tjbenchMs(const QString &ppm, int pixels) {
    QProcess tjbench;
    tjbench.start(QStringLiteral("tjbench"),
                  {ppm, QString::number(Quality), QStringLiteral("-subsamp"), QStringLiteral("420"),
                   QStringLiteral("-componly"), QStringLiteral("-nowrite"),
                   QStringLiteral("-quiet"), QStringLiteral("-benchtime"), QStringLiteral("1"),
                   QStringLiteral("-warmup"), QStringLiteral("1")});
    if (!tjbench.waitForFinished(60000) || tjbench.exitCode() != 0) return std::nullopt;
    const QList<QByteArray> fields =
        tjbench.readAllStandardOutput().trimmed().split('\n').last().simplified().split(' ');
    if (fields.size() < 8) return std::nullopt;
    const double megapixelsPerSecond = fields[fields.size() - 3].toDouble();
    if (megapixelsPerSecond <= 0) return std::nullopt;
    return pixels / (megapixelsPerSecond * 1e6) * 1e3;
}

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

bool benchKeyword(webcam::Master &master, const QString &keyword, QSize expected,
                  testing_support::NginxServer &nginx, const QTemporaryDir &work) {
    const QString live =
        QStringLiteral("http://127.0.0.1:%1/zvh_execute$%2").arg(master.www->Port()).arg(keyword);
    const QString ours = work.filePath(QStringLiteral("ours.jpg"));
    if (!fetch(live, ours, [] { return 0.0; })) return false;
    const QImage answer(ours);
    if (answer.size() != expected) {
        std::fprintf(stderr, "%s: the answer is %dx%d\n", qPrintable(keyword), answer.width(),
                     answer.height());
        return false;
    }
    // The reference serves the same bytes and encodes the same picture.
    QFile::remove(nginx.file(QStringLiteral("live.jpg")));
    QFile::copy(ours, nginx.file(QStringLiteral("live.jpg")));
    const QString ppm = work.filePath(QStringLiteral("frame.ppm"));
    answer.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    const auto encodeMs = tjbenchMs(ppm, expected.width() * expected.height());
    if (!encodeMs) return false;
    const qint64 nginxPid = nginx.processId();
    std::vector<double> ourWall, ourCpu, refWall, refCpu;
    for (int round = 0; round < Rounds; ++round) {
        const auto a = fetch(live, ours, [] { return cpuSeconds(RUSAGE_SELF); });
        const auto b =
            fetch(nginx.url(QStringLiteral("live.jpg")), work.filePath(QStringLiteral("ref.jpg")),
                  [nginxPid] { return processTreeCpuSeconds(nginxPid); });
        if (!a || !b) return false;
        ourWall.push_back(a->wallMs);
        ourCpu.push_back(a->cpuMs);
        refWall.push_back(b->wallMs + *encodeMs);
        refCpu.push_back(b->cpuMs + *encodeMs);
    }
    const double wallRatio = median(ourWall) / median(refWall);
    const double cpuRatio = median(ourCpu) / median(refCpu);
    std::printf("%-7s %dx%-4d  ours: wall %6.2f ms  CPU %6.2f ms   reference (tjbench %.2f ms + "
                "nginx/curl): wall %6.2f ms  CPU %6.2f ms   ratio wall %.2f  CPU %.2f  %s\n",
                qPrintable(keyword), expected.width(), expected.height(), median(ourWall),
                median(ourCpu), *encodeMs, median(refWall), median(refCpu), wallRatio, cpuRatio,
                wallRatio <= 1.5 ? "(goal 1.5 met)" : "(goal 1.5 missed)");
    return true;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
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
    testing_support::NginxServer nginx;
    if (!nginx.isRunning()) {
        std::fprintf(stderr, "nginx did not start: %s\n", qPrintable(nginx.failure()));
        return 1;
    }
    webcam::Master &master = webcam::Master::instance();
    if (!chooseFrameSize(master, QSize(640, 480))) {
        std::fprintf(stderr, "the test card's size could not be chosen\n");
        return 1;
    }
    std::printf("Live image per request, median of %d, alternated with the reference "
                "(ratio = ours / reference)\n",
                Rounds);
    bool ok = benchKeyword(master, QStringLiteral("webcam"), QSize(640, 480), nginx, work);
    ok = benchKeyword(master, QStringLiteral("thumb"), QSize(160, 120), nginx, work) && ok;
    webcam::Master::unload();
    return ok ? 0 : 1;
}
