// The studio's JPEG stills against a bare TurboJPEG encode of the same frame: a still saved
// from a picture box (SaveImageAsJpeg) and a whole series shot to a JPEG file
// (ShootMultipleImage: frame from the capture window, preview, stamps, file), both on the test
// card at 640x480, quality 90, beside tjbench compressing that frame (4:2:0, 32-bit BGRX, the
// layout the studio's pictures have). The webcam's and the baby monitor's SaveImageAsJpeg (the
// shared one, which writes beside the file and renames it into place) is measured on the same
// picture box. Rounds alternate ours and tjbench (A B A B); the medians over the rounds of the
// milliseconds per picture and their ratios are printed.
// Usage: bench_stills [rounds]   (5 by default)
#include "common/imagejpeg/ImageJpeg.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/win/Window.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/MultipleImageShot.h"
#include "studio/capture/VideoScreen.h"
#include "studio/stills/JpegOutput.h"
#include "studio/window/Master.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace studio;

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Quality = 90;
constexpr int StillsPerRound = 200;
constexpr int ShotsPerRound = 100;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds a step takes on average over a batch, measured as tjbench measures: the
// batch's time over its count, so both sides pay alike for the machine's other work.
double averageMs(int count, const std::function<void()> &step) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        step();
    return clock.nsecsElapsed() / 1e6 / count;
}

// tjbench's milliseconds per frame for compressing the picture.
std::optional<double> tjbenchMs(const QString &ppm) {
    QProcess tjbench;
    tjbench.start(QStringLiteral("tjbench"),
                  {ppm, QString::number(Quality), "-bgrx", "-subsamp", "420", "-componly",
                   "-nowrite", "-quiet", "-benchtime", "1", "-warmup", "0.5"});
    if (!tjbench.waitForFinished(60000) || tjbench.exitCode() != 0) return std::nullopt;
    // Last line: BGRX (TD) 4:2:0 90 640 480 <megapixels a second> <ratio> N/A
    const QList<QByteArray> fields =
        tjbench.readAllStandardOutput().trimmed().split('\n').last().simplified().split(' ');
    if (fields.size() < 8) return std::nullopt;
    bool ok = false;
    const double megapixels = fields[fields.size() - 3].toDouble(&ok);
    if (!ok || megapixels <= 0) return std::nullopt;
    return Width * Height / (megapixels * 1e6) * 1e3;
}

bool waitFor(const std::function<bool()> &done) {
    const QDeadlineTimer deadline(15000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The studio on the test card at 640x480, as a user starts it, with a live frame.
bool startStudio(const QTemporaryDir &folder) {
    qputenv("MORVANEL_CONFIG_HOME", folder.filePath("config").toUtf8());
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    Globals = StudioGlobals{};
    FixProgramFolder(folder.path());
    SetStartDefaults();
    Globals.JpegQuality = Quality;
    Globals.EventSounds = QStringLiteral("0");
    Master::instance().show();
    if (!waitFor(
            [] { return VideoScreen::loaded() && VideoScreen::instance().DeviceFamily == "vfw"; }))
        return false;
    auto *capture = VideoScreen::instance().findChild<capture::CaptureWindow *>();
    if (!capture) return false;
    capture::VideoFormat format = capture->videoFormat();
    format.width = Width;
    format.height = Height;
    capture->changeVideoFormat(format);
    return waitFor([] {
        VideoScreen::instance().ImageOnClipboard();
        return clipboard::frame().size() == QSize(Width, Height);
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir folder;
    if (!folder.isValid() || !startStudio(folder)) {
        std::fprintf(stderr, "the studio did not show a 640x480 test card\n");
        return 1;
    }
    const QImage frame = clipboard::frame();
    clipboard::clear();
    const QString ppm = folder.filePath("frame.ppm");
    if (!frame.save(ppm, "PPM")) return 1;

    PictureBox box;
    box.setPicture(frame);
    const QString stillFile = folder.filePath("still.jpg");
    Master &master = Master::instance();
    master.MultipleImageMode->setListIndex(4); // one JPEG file, rewritten at every shot
    master.MainToolbar->click("multiple");
    Globals.CaptureFileName = folder.filePath("series.jpg");
    master.OperationBar->click("record");

    const QString webcamFile = folder.filePath("webcam.jpg");
    std::vector<double> stills, webcamStills, shots, references;
    for (int round = 0; round < rounds; ++round) {
        stills.push_back(averageMs(StillsPerRound, [&] { SaveImageAsJpeg(box, stillFile); }));
        const auto reference = tjbenchMs(ppm);
        webcamStills.push_back(averageMs(StillsPerRound, [&] {
            imagejpeg::SaveImageAsJpeg(box, webcamFile, Quality, JpegFailureReport::Silent);
        }));
        const auto secondReference = tjbenchMs(ppm);
        shots.push_back(averageMs(ShotsPerRound, [] { ShootMultipleImage(); }));
        if (!reference || !secondReference) {
            std::fprintf(stderr, "tjbench failed\n");
            return 1;
        }
        references.push_back(*reference);
        references.push_back(*secondReference);
    }
    master.OperationBar->click("record");
    if (QImage(stillFile).size() != frame.size() || QImage(webcamFile).size() != frame.size() ||
        QImage(folder.filePath("series.jpg")).size() != frame.size()) {
        std::fprintf(stderr, "a JPEG file was not written\n");
        return 1;
    }
    const double still = median(stills);
    const double webcamStill = median(webcamStills);
    const double shot = median(shots);
    const double reference = median(references);
    std::printf("JPEG stills of the test card at %dx%d, quality %d, median of %d rounds\n", Width,
                Height, Quality, rounds);
    std::printf("  tjbench compression   %7.3f ms\n", reference);
    std::printf("  still (SaveImageAsJpeg)  %7.3f ms  ratio %.2f\n", still, still / reference);
    std::printf("  webcam SaveImageAsJpeg   %7.3f ms  ratio %.2f\n", webcamStill,
                webcamStill / reference);
    std::printf("  series shot to JPEG      %7.3f ms  ratio %.2f\n", shot, shot / reference);
    master.unloadBy(CloseMode::Code);
    return 0;
}
