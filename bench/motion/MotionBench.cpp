// The motion detector's measure against a plain reference doing the same work on the same
// 640x480 frames (FFmpeg's moving test picture, held in memory): ours makes the 100 x 100 work
// picture and the change value over the whole area for each frame; the reference has
// libswscale point-sample the same 100 x 100 grid, averages its grey levels and folds the
// change the same way. Rounds alternate ours and the reference, in this process; the medians
// of wall and CPU time per frame are printed with their ratio. Then one whole detector tick of
// a connected engine, with every yield the tick makes, beside the interval the webcam's
// capture driver runs it at.
// Usage: bench_motion [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "engine/MorvanelVideoEngine.h"
#include "engine/MotionMeasure.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int FrameBytes = Width * Height * 3;
constexpr int WorkSize = motion::WorkSize;
constexpr int Ticks = 15;

std::optional<QByteArray> makeFrames(const QString &path, int frames) {
    const bench::ChildRun ffmpeg = bench::runChild(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
         QString("testsrc2=size=%1x%2:rate=25").arg(Width).arg(Height).toStdString(), "-frames:v",
         std::to_string(frames), "-pix_fmt", "rgb24", "-f", "rawvideo", path.toStdString()});
    QFile file(path);
    if (!ffmpeg.ok || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    if (bytes.size() != qsizetype(frames) * FrameBytes) return std::nullopt;
    return bytes;
}

const uchar *frameAt(const QByteArray &frames, int index) {
    return reinterpret_cast<const uchar *>(frames.constData()) + qsizetype(index) * FrameBytes;
}

// Counts the frames whose change fires at the webcam's sensitivity, so no side's work can be
// left out by the compiler.
long long oursOver(const QByteArray &frames, int count) {
    const motion::AreaBounds whole = motion::areaBounds(0, 100, 0, 100);
    double previous = 0;
    long long fired = 0;
    for (int i = 0; i < count; ++i) {
        const QImage frame(frameAt(frames, i), Width, Height, Width * 3, QImage::Format_RGB888);
        const double value = motion::MotionValue(motion::workPicture(frame), whole);
        if (previous == 0) previous = value;
        if (value == 0) continue;
        fired += motion::changeAlpha(motion::changeRatio(value, previous)) > 95;
        previous = value;
    }
    return fired;
}

// The same sampling and difference, written plainly over libswscale's point sampling.
class PlainReference {
public:
    PlainReference()
        : scaler_(sws_getContext(Width, Height, AV_PIX_FMT_RGB24, WorkSize, WorkSize,
                                 AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr)) {}
    ~PlainReference() { sws_freeContext(scaler_); }
    PlainReference(const PlainReference &) = delete;
    PlainReference &operator=(const PlainReference &) = delete;

    bool isReady() const { return scaler_ != nullptr; }

    long long over(const QByteArray &frames, int count) {
        double previous = 0;
        long long fired = 0;
        for (int i = 0; i < count; ++i) {
            const double value = valueOf(frameAt(frames, i));
            if (previous == 0) previous = value;
            if (value == 0) continue;
            int ratio = static_cast<int>(std::floor(value * 100 / previous));
            if (ratio < 0) ratio = -ratio;
            if (ratio > 100) ratio -= 100;
            fired += std::abs(100 - ratio) > 95;
            previous = value;
        }
        return fired;
    }

private:
    double valueOf(const uchar *frame) {
        const uint8_t *const source[] = {frame};
        const int sourceStride[] = {Width * 3};
        uint8_t *const target[] = {work_};
        const int targetStride[] = {WorkSize * 3};
        sws_scale(scaler_, source, sourceStride, 0, Height, target, targetStride);
        long sum = 0;
        for (int i = 0; i < WorkSize * WorkSize * 3; i += 3)
            sum += (work_[i] + work_[i + 1] + work_[i + 2]) / 3;
        const double mean = double(sum) / (WorkSize * WorkSize);
        return mean - std::trunc(mean);
    }

    SwsContext *scaler_;
    uint8_t work_[WorkSize * WorkSize * 3] = {};
};

bool compareMeasures(const QByteArray &frames, int count, int rounds) {
    PlainReference reference;
    if (!reference.isReady()) return false;
    bench::printHeading(
        QStringLiteral("Motion measure of %1 frames of 640x480 in memory, per frame")
            .arg(count)
            .toStdString(),
        "workPicture + MotionValue over the whole area + changeRatio/changeAlpha",
        "libswscale point sampling to 100x100 + mean grey + the same fold", rounds);
    bench::Series ours, anchor;
    volatile long long fired = 0; // keeps both sides' work
    const bool ok = bench::inTurns(
        rounds,
        {[&] {
             ours.add(bench::measure([&] { fired = fired + oursOver(frames, count); }), count,
                      1e-6);
             return true;
         },
         [&] {
             anchor.add(bench::measure([&] { fired = fired + reference.over(frames, count); }),
                        count, 1e-6);
             return true;
         }});
    const bench::Aim aim{bench::Aim::Kind::AtMost, 1.0}; // at least the reference's speed
    bench::printFigure("wall per frame", ours.wall, anchor.wall, "us", aim);
    bench::printFigure("CPU per frame", ours.cpu, anchor.cpu, "us", aim);
    return ok;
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
    bench::Series ticks;
    engine.MotionTimer->fire(); // the first frame
    for (int i = 0; i < Ticks; ++i)
        ticks.add(bench::measure([&] { engine.MotionTimer->fire(); }), 1, 1e-3);
    std::printf("One whole detector tick, yields included, median of %d\n", Ticks);
    bench::printValue("tick wall", bench::median(ticks.wall), "ms");
    bench::printValue("tick CPU", bench::median(ticks.cpu), "ms");
    bench::printValue("tick wall / interval", bench::median(ticks.wall) * 100 / intervalMs, "%");
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::parseOptions(argc, argv);
    QApplication app(argc, argv);
    const int count = options.quick ? 50 : 300;
    QTemporaryDir folder;
    const auto frames = makeFrames(folder.filePath("frames.rgb"), count);
    if (!frames) {
        std::fputs("ffmpeg could not make the frames\n", stderr);
        return 1;
    }
    if (!compareMeasures(*frames, count, options.rounds)) return 1;
    measureTick();
    return 0;
}
