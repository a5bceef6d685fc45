// The studio's JPEG stills against a bare TurboJPEG encode of the same frame: a still saved
// from a picture box (SaveImageAsJpeg) and a whole series shot to a JPEG file
// (ShootMultipleImage: frame from the capture window, preview, stamps, file), both on the test
// card at 640x480, quality 90, beside tjbench compressing that frame (4:2:0, 32-bit BGRX, the
// layout the studio's pictures have). The webcam's and the baby monitor's SaveImageAsJpeg (the
// shared one, which writes beside the file and renames it into place) is measured on the same
// picture box. Rounds alternate ours and tjbench (A B A B); the medians over the rounds of the
// milliseconds per picture (tjbench's own timing, so its start-up is outside it) and their
// ratios are printed.
// Usage: bench_stills [--rounds N] [--quick]
#include "bench/support/BenchHarness.h"
#include "bench/support/Tjbench.h"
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
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace studio;

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Quality = 90;

// Milliseconds a step takes on average over a batch, measured as tjbench measures: the
// batch's time over its count, so both sides pay alike for the machine's other work.
double averageMs(int count, const std::function<void()> &step) {
    return bench::measure([&] {
               for (int i = 0; i < count; ++i)
                   step();
           }).wallSeconds *
           1e3 / count;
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
    const bench::Options options = bench::parseOptions(argc, argv);
    QApplication app(argc, argv);
    const int stillsPerRound = options.quick ? 40 : 200;
    const int shotsPerRound = options.quick ? 20 : 100;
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

    bench::printHeading(QStringLiteral("JPEG stills of the test card at %1x%2, quality %3, "
                                       "wall time a picture")
                            .arg(Width)
                            .arg(Height)
                            .arg(Quality)
                            .toStdString(),
                        "the studio's still, the shared SaveImageAsJpeg, a series shot",
                        "tjbench -bgrx -componly on the same frame, its own timing",
                        options.rounds);
    const QString webcamFile = folder.filePath("webcam.jpg");
    std::vector<double> stills, webcamStills, shots, references;
    const bool ok = bench::inTurns(
        options.rounds,
        {[&] {
             stills.push_back(averageMs(stillsPerRound, [&] { SaveImageAsJpeg(box, stillFile); }));
             webcamStills.push_back(averageMs(stillsPerRound, [&] {
                 imagejpeg::SaveImageAsJpeg(box, webcamFile, Quality, JpegFailureReport::Silent);
             }));
             shots.push_back(averageMs(shotsPerRound, [] { ShootMultipleImage(); }));
             return true;
         },
         [&] {
             const auto reference = bench::tjbenchSecondsPerFrame(
                 ppm.toStdString(), Quality, {"-bgrx"}, options.quick ? 0.3 : 1.0);
             if (reference) references.push_back(*reference * 1e3);
             return reference.has_value();
         }});
    master.OperationBar->click("record");
    if (!ok) {
        std::fprintf(stderr, "tjbench failed\n");
        return 1;
    }
    if (QImage(stillFile).size() != frame.size() || QImage(webcamFile).size() != frame.size() ||
        QImage(folder.filePath("series.jpg")).size() != frame.size()) {
        std::fprintf(stderr, "a JPEG file was not written\n");
        return 1;
    }
    bench::printFigure("still (SaveImageAsJpeg)", stills, references, "ms");
    bench::printFigure("webcam SaveImageAsJpeg", webcamStills, references, "ms");
    bench::printFigure("series shot to JPEG", shots, references, "ms");
    master.unloadBy(CloseMode::Code);
    return 0;
}
