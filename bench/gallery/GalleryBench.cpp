// The gallery's filling against libjpeg-turbo's djpeg on the same archive pictures: 2,000
// JPEG files of 640x480 (the webcam's archive copies), the gallery's Get_Pictures (thumbnail
// decode, item, date, footnote and event pumping per file) beside one `djpeg -scale 1/8` per
// file, run in turns A B A B. Prints the medians of wall and CPU time (djpeg's CPU counts
// its processes) and their ratios, with the cost of starting as many empty processes for
// scale. Then the resident memory of a gallery of 20,000 files, a week of archive copies at
// the default interval.
#include "common/gallery/Gallery.h"
#include "common/programsettings/ProgramSettings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int Files = 2000;
const int MemoryFiles = qEnvironmentVariableIntValue("GALLERY_BENCH_FILES") > 0
                            ? qEnvironmentVariableIntValue("GALLERY_BENCH_FILES")
                            : 20000;
constexpr int Rounds = 5;
const QString Application = QStringLiteral("GalleryBench");

struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double seconds(const timeval &t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Cost measure(const std::function<void()> &work, bool countChildren) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = countChildren ? childrenCpuSeconds() : processCpuSeconds();
    work();
    const double cpuEnd = countChildren ? childrenCpuSeconds() : processCpuSeconds();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), cpuEnd - cpuStart};
}

// One archive picture: a scene with detail (gradients, shapes and the frame's time stamp),
// so the decoder works as it does on camera frames.
QImage archiveFrame(int index) {
    QImage frame(640, 480, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient sky(0, 0, 640, 480);
    sky.setColorAt(0, QColor::fromHsv(index % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 7) % 360, 200, 90));
    painter.fillRect(frame.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37 + index) % 360, 180, 200));
        painter.drawEllipse(QPoint((i * 97 + index * 13) % 640, (i * 53 + index * 7) % 480), 30,
                            20);
    }
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
    painter.drawText(20, 460, QStringLiteral("03-14-2004 18:%1").arg(index, 5, 10, QChar('0')));
    painter.end();
    return frame;
}

QStringList writeArchive(const QString &folder) {
    QStringList paths;
    for (int i = 0; i < Files; ++i) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("cam%1.jpg").arg(i, 5, 10, QChar('0')));
        archiveFrame(i).save(path, "JPG", 75);
        paths << path;
    }
    return paths;
}

bool run(const char *program, const std::vector<const char *> &arguments) {
    std::vector<char *> argv;
    for (const char *argument : arguments)
        argv.push_back(const_cast<char *>(argument));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void djpegEach(const QStringList &paths) {
    for (const QString &path : paths) {
        const QByteArray file = path.toLocal8Bit();
        if (!run("djpeg", {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", file.constData()}))
            std::fprintf(stderr, "djpeg failed on %s\n", file.constData());
    }
}

void emptyProcesses(int count) {
    for (int i = 0; i < count; ++i)
        run("true", {"true"});
}

void fillGallery(const QString &folder, int expected) {
    programsettings::WriteSetting(Application, QStringLiteral("IMAGE"), QStringLiteral("PATH"),
                                  folder);
    auto *gallery = new Gallery(Application);
    gallery->Get_Pictures();
    if (gallery->MasterControls->count() != expected)
        std::fprintf(stderr, "the gallery listed %d files of %d\n",
                     gallery->MasterControls->count(), expected);
    gallery->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long residentKilobytes() {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir store, archive;
    qputenv("MORVANEL_CONFIG_HOME", store.path().toLocal8Bit());
    QApplication app(argc, argv);

    std::printf("writing %d archive pictures of 640x480...\n", Files);
    const QStringList paths = writeArchive(archive.path());

    std::vector<double> oursWall, oursCpu, djpegWall, djpegCpu, decodeWall;
    fillGallery(archive.path(), Files); // warm the file cache and the decoder
    for (int round = 0; round < Rounds; ++round) {
        const Cost ours = measure([&] { fillGallery(archive.path(), Files); }, false);
        const Cost anchor = measure([&] { djpegEach(paths); }, true);
        decodeWall.push_back(measure(
                                 [&] {
                                     for (const QString &path : paths)
                                         Gallery::thumbnailOf(path);
                                 },
                                 false)
                                 .wallSeconds);
        oursWall.push_back(ours.wallSeconds);
        oursCpu.push_back(ours.cpuSeconds);
        djpegWall.push_back(anchor.wallSeconds);
        djpegCpu.push_back(anchor.cpuSeconds);
    }
    const Cost spawning = measure([] { emptyProcesses(Files); }, true);

    std::printf("%d files, medians of %d rounds      wall s    CPU s\n", Files, Rounds);
    std::printf("gallery Get_Pictures              %8.3f %8.3f\n", median(oursWall),
                median(oursCpu));
    std::printf("  of which thumbnail decoding     %8.3f\n", median(decodeWall));
    std::printf("djpeg -scale 1/8, one per file    %8.3f %8.3f\n", median(djpegWall),
                median(djpegCpu));
    std::printf("  of which starting %d processes %8.3f %8.3f\n", Files, spawning.wallSeconds,
                spawning.cpuSeconds);
    std::printf("ratio gallery / djpeg             %8.2f %8.2f\n",
                median(oursWall) / median(djpegWall), median(oursCpu) / median(djpegCpu));

    // A week of archive copies: the same pictures again under more names.
    QTemporaryDir week;
    for (int i = 0; i < MemoryFiles; ++i)
        QFile::link(
            paths[i % Files],
            QDir(week.path()).filePath(QStringLiteral("w%1.jpg").arg(i, 6, 10, QChar('0'))));
    programsettings::WriteSetting(Application, QStringLiteral("IMAGE"), QStringLiteral("PATH"),
                                  week.path());
    const long before = residentKilobytes();
    auto *gallery = new Gallery(Application);
    const Cost big = measure([&] { gallery->Get_Pictures(); }, false);
    const long after = residentKilobytes();
    std::printf("%d files: resident %ld MB before, %ld MB with the gallery filled "
                "(%.1f KB a file), filled in %.1f s\n",
                gallery->MasterControls->count(), before / 1024, after / 1024,
                double(after - before) / gallery->MasterControls->count(), big.wallSeconds);
    gallery->close();
    return 0;
}
