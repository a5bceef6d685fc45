// SaveDibToJpeg against libjpeg-turbo's own benchmark, tjbench, on the same frames (ffmpeg's
// test picture at 640x480 and 1920x1080, quality 90, 4:2:0, bottom-up BGR rows): frames per
// second and megapixels per second side by side, and their ratio. tjbench compresses in
// memory; SaveDibToJpeg also writes each file, so the in-memory figure of our encoder is
// printed too.
#include "common/dibsection/cDIBSection.h"
#include "common/jpeg/JpegWriter.h"
#include "platform/jpeg/JpegEncoder.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int Quality = 90;
constexpr double MeasureSeconds = 3.0;

bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    if (output != nullptr) *output = process.readAllStandardOutput();
    return true;
}

// Megapixels a second of a step repeated for a while after a warm-up.
double megapixelsPerSecond(int pixels, const std::function<bool()> &step) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 5; ++i)
        step();
    int frames = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        if (!step()) return 0;
        ++frames;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < MeasureSeconds);
    return double(frames) * pixels / elapsed.count() / 1e6;
}

// tjbench's compression figure (megapixels a second) from its table.
std::optional<double> tjbenchMegapixels(const QString &ppm) {
    QByteArray output;
    if (!runTool("tjbench",
                 {ppm, QString::number(Quality), "-bgr", "-bottomup", "-subsamp", "420",
                  "-componly", "-nowrite", "-quiet", "-benchtime", QString::number(MeasureSeconds),
                  "-warmup", "1"},
                 &output))
        return std::nullopt;
    // Last line: BGR (BU) 4:2:0 90 640 480 <comp perf> <ratio> N/A
    const QList<QByteArray> lines = output.trimmed().split('\n');
    const QList<QByteArray> fields = lines.last().simplified().split(' ');
    if (fields.size() < 8) return std::nullopt;
    bool ok = false;
    const double figure = fields[fields.size() - 3].toDouble(&ok);
    return ok ? std::optional<double>(figure) : std::nullopt;
}

bool benchSize(int width, int height, const QTemporaryDir &folder) {
    const QString ppm = folder.filePath(QString("frame-%1x%2.ppm").arg(width).arg(height));
    if (!runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc2=size=%1x%2").arg(width).arg(height), "-frames:v", "1",
                            "-pix_fmt", "rgb24", ppm}))
        return false;
    cDIBSection section;
    section.CreateFromPicture(QImage(ppm));
    if (section.Width() != width) return false;
    const int pixels = width * height;
    const QString jpegFile = folder.filePath("out.jpg");

    const double ours =
        megapixelsPerSecond(pixels, [&] { return SaveDibToJpeg(section, jpegFile, Quality); });
    jpeg::Encoder encoder;
    const jpeg::BgrPicture picture{section.DIBSectionBitsPtr(), width, height,
                                   section.BytesPerScanLine(), jpeg::RowOrder::BottomUp};
    const double inMemory =
        megapixelsPerSecond(pixels, [&] { return encoder.encode(picture, Quality) == jpeg::Ok; });
    const auto reference = tjbenchMegapixels(ppm);
    if (!reference || *reference <= 0) return false;

    std::printf("%5dx%-5d  SaveDibToJpeg %7.1f MP/s (%6.1f fps)  in memory %7.1f MP/s  "
                "tjbench %7.1f MP/s (%6.1f fps)  ratio %.2f (in memory %.2f)\n",
                width, height, ours, ours * 1e6 / pixels, inMemory, *reference,
                *reference * 1e6 / pixels, ours / *reference, inMemory / *reference);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    std::printf("JPEG encoding at quality %d, 4:2:0, bottom-up BGR (ratio = ours / tjbench)\n",
                Quality);
    bool ok = true;
    for (const auto &[width, height] : {std::pair{640, 480}, std::pair{1920, 1080}})
        ok = benchSize(width, height, folder) && ok;
    return ok ? 0 : 1;
}
