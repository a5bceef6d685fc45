// SaveDibToJpeg against libjpeg-turbo's own benchmark, tjbench, on the same frames (ffmpeg's
// test picture at 640x480 and 1920x1080, quality 90, 4:2:0, bottom-up BGR rows). Rounds
// alternate ours (a batch of encodes for a while) and one tjbench run of the same length;
// the medians of the time a frame are printed. tjbench compresses in memory and reports its
// own time, so its start-up is outside its figure; SaveDibToJpeg also writes each file, so
// the in-memory figure of our encoder is printed too.
// Usage: bench_jpeg [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "bench/support/Tjbench.h"
#include "common/dibsection/cDIBSection.h"
#include "common/jpeg/JpegWriter.h"
#include "platform/jpeg/JpegEncoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int Quality = 90;

// The cost of one step, from a batch repeated for a while after a warm-up.
std::optional<bench::Cost> costOfOne(double seconds, const std::function<bool()> &step) {
    for (int i = 0; i < 3; ++i)
        step();
    int frames = 0;
    bool ok = true;
    const bench::Cost batch = bench::measure([&] {
        const double end = bench::wallSeconds() + seconds;
        do {
            ok = step();
            ++frames;
        } while (ok && bench::wallSeconds() < end);
    });
    if (!ok) return std::nullopt;
    return batch / frames;
}

bool benchSize(int width, int height, const QTemporaryDir &folder, const bench::Options &options) {
    const QString ppm = folder.filePath(QString("frame-%1x%2.ppm").arg(width).arg(height));
    if (!bench::runChild({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          QString("testsrc2=size=%1x%2").arg(width).arg(height).toStdString(),
                          "-frames:v", "1", "-pix_fmt", "rgb24", ppm.toStdString()})
             .ok)
        return false;
    cDIBSection section;
    section.CreateFromPicture(QImage(ppm));
    if (section.Width() != width) return false;
    const QString jpegFile = folder.filePath("out.jpg");
    jpeg::Encoder encoder;
    const jpeg::BgrPicture picture{section.DIBSectionBitsPtr(), width, height,
                                   section.BytesPerScanLine(), jpeg::RowOrder::BottomUp};
    const double seconds = options.quick ? 0.3 : 1.0;

    std::vector<double> saved, inMemory, tjbench;
    const bool ok = bench::inTurns(
        options.rounds,
        {[&] {
             const auto file =
                 costOfOne(seconds, [&] { return SaveDibToJpeg(section, jpegFile, Quality); });
             const auto memory =
                 costOfOne(seconds, [&] { return encoder.encode(picture, Quality) == jpeg::Ok; });
             if (!file || !memory) return false;
             saved.push_back(file->wallSeconds * 1e3);
             inMemory.push_back(memory->wallSeconds * 1e3);
             return true;
         },
         [&] {
             const auto reference = bench::tjbenchSecondsPerFrame(
                 ppm.toStdString(), Quality, {"-bgr", "-bottomup"}, 2 * seconds);
             if (reference) tjbench.push_back(*reference * 1e3);
             return reference.has_value();
         }});
    if (!ok) return false;
    const QString size = QString("%1x%2").arg(width).arg(height);
    bench::printFigure((size + " SaveDibToJpeg, a frame").toStdString(), saved, tjbench, "ms");
    bench::printFigure((size + " in memory, a frame").toStdString(), inMemory, tjbench, "ms");
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::parseOptions(argc, argv);
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    bench::printHeading(
        QStringLiteral("JPEG encoding at quality %1, 4:2:0, bottom-up BGR, wall time a frame")
            .arg(Quality)
            .toStdString(),
        "SaveDibToJpeg (encode and write the file), and our encoder in memory",
        "tjbench -componly, in memory, its own timing", options.rounds);
    bool ok = true;
    for (const auto &[width, height] : {std::pair{640, 480}, std::pair{1920, 1080}})
        ok = benchSize(width, height, folder, options) && ok;
    return ok ? 0 : 1;
}
