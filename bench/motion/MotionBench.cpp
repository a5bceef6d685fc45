// The motion detector's measure against FFmpeg on the same 640x480 frames (its moving test
// picture): ours makes the 100 x 100 work picture and the change value over the whole area
// for each frame; FFmpeg scales each frame to 100 x 100 grey and computes its statistics
// (scale=100:100,format=gray,signalstats). Runs alternate, ours then FFmpeg's, and the
// medians of wall and CPU time per frame are printed with their ratio. Then one whole
// detector tick of a connected engine, with every yield the tick makes, beside the
// interval the webcam's capture driver runs it at.
#include "engine/MorvanelVideoEngine.h"
#include "engine/MotionMeasure.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Frames = 600;
constexpr int Rounds = 5;
constexpr int Ticks = 15;

using Clock = std::chrono::steady_clock;

struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool makeFrames(const QString &path) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QString("testsrc2=size=%1x%2:rate=25").arg(Width).arg(Height), "-frames:v",
                  QString::number(Frames), "-pix_fmt", "rgb24", "-f", "rawvideo", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

Cost ours(const QByteArray &frames) {
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
    const motion::AreaBounds whole = motion::areaBounds(0, 100, 0, 100);
    double previous = 0;
    long long fired = 0;
    for (int i = 0; i < Frames; ++i) {
        const QImage frame(reinterpret_cast<const uchar *>(frames.constData()) +
                               static_cast<qsizetype>(i) * Width * Height * 3,
                           Width, Height, Width * 3, QImage::Format_RGB888);
        const double value = motion::MotionValue(motion::workPicture(frame), whole);
        if (previous == 0) previous = value;
        if (value == 0) continue;
        fired += motion::changeAlpha(motion::changeRatio(value, previous)) > 95;
        previous = value;
    }
    const Cost cost{std::chrono::duration<double>(Clock::now() - start).count(),
                    processCpuSeconds() - cpuStart};
    if (fired < 0) std::puts(""); // keeps the loop's work
    return cost;
}

Cost theirs(const QString &path) {
    const auto start = Clock::now();
    const double cpuStart = childrenCpuSeconds();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                            QString("%1x%2").arg(Width).arg(Height), "-i", path, "-vf",
                            "scale=100:100,format=gray,signalstats", "-f", "null", "-"});
    ffmpeg.waitForFinished(120000);
    return {std::chrono::duration<double>(Clock::now() - start).count(),
            childrenCpuSeconds() - cpuStart};
}

void compareMeasures(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray frames = file.readAll();
    std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu;
    for (int round = 0; round < Rounds; ++round) {
        const Cost a = ours(frames);
        const Cost b = theirs(path);
        oursWall.push_back(a.wallSeconds / Frames);
        oursCpu.push_back(a.cpuSeconds / Frames);
        theirsWall.push_back(b.wallSeconds / Frames);
        theirsCpu.push_back(b.cpuSeconds / Frames);
    }
    const double ow = median(oursWall), oc = median(oursCpu);
    const double tw = median(theirsWall), tc = median(theirsCpu);
    std::printf("per 640x480 frame (median of %d rounds of %d frames)\n", Rounds, Frames);
    std::printf("  ours:   wall %8.1f us  cpu %8.1f us  (%.0f frames/s)\n", ow * 1e6, oc * 1e6,
                1 / ow);
    std::printf("  ffmpeg: wall %8.1f us  cpu %8.1f us  (%.0f frames/s)\n", tw * 1e6, tc * 1e6,
                1 / tw);
    std::printf("  ratio (ffmpeg / ours): wall %.1fx  cpu %.1fx\n", tw / ow, tc / oc);
}

void measureTick() {
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    MorvanelVideoEngine engine;
    engine.resize(320, 240);
    engine.ConnectDriver("VFW", "0");
    if (!engine.isConnected()) {
        std::puts("tick: the test card did not connect");
        return;
    }
    engine.setMotionDetector(false);
    engine.setMotionDetector(true); // sets the capture driver's interval
    engine.setMotionDetector(false);
    engine.setMotionArea_x1(0);
    engine.setMotionArea_x2(100);
    engine.setMotionArea_y1(0);
    engine.setMotionArea_Y2(100);
    const int intervalMs = engine.MotionTimer->Interval();
    std::vector<double> wall, cpu;
    engine.MotionTimer->fire(); // the first frame
    for (int i = 0; i < Ticks; ++i) {
        const auto start = Clock::now();
        const double cpuStart = processCpuSeconds();
        engine.MotionTimer->fire();
        wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        cpu.push_back(processCpuSeconds() - cpuStart);
    }
    const double w = median(wall);
    std::printf("one whole tick, yields included (median of %d): wall %.2f ms  cpu %.2f ms  "
                "= %.1f%% of its %d ms interval\n",
                Ticks, w * 1e3, median(cpu) * 1e3, w * 1e3 * 100 / intervalMs, intervalMs);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("frames.rgb");
    if (!makeFrames(path)) {
        std::fputs("ffmpeg could not make the frames\n", stderr);
        return 1;
    }
    compareMeasures(path);
    measureTick();
    return 0;
}
