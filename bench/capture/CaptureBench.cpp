// Records the test card at 640x480 and 30 frames per second through a capture window, and has
// the ffmpeg command line record the same picture the same way: the same lavfi graph ending in
// bottom-up 24-bit BGR, written as it comes into an uncompressed AVI file, so neither side
// converts a pixel. Rounds alternate ours and ffmpeg; ffmpeg's bare start-up is taken off its
// figures, since starting a program is not the recording. Prints the frames written and the
// medians of wall and CPU time.
// Usage: bench_capture [--rounds N] [--quick] [seconds a recording, 10]
#include "bench/support/BenchHarness.h"
#include "platform/capture/CaptureApi.h"
#include "platform/capture/CaptureWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

using namespace capture;

namespace {

// These three constants feed the capture window's format, ffmpeg's source string, the expected
// frame count and the heading, so changing one here keeps both sides recording the same picture.
constexpr int Width = 640;
constexpr int Height = 480;
constexpr int FramesPerSecond = 30;

// Asks ffprobe for the first video stream as JSON and takes the count it reports. A failed probe
// or a file without video leaves the array empty and gives -1, which can never equal an expected
// count. ffprobe writes nb_frames as a string, hence toString() before toInt().
int framesInFile(const QString &path) {
    const bench::ChildRun probe =
        bench::runChild({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams", "-of",
                         "json", path.toStdString()},
                        bench::Output::Capture);
    const QJsonArray streams =
        QJsonDocument::fromJson(QByteArray::fromStdString(probe.output))["streams"].toArray();
    return streams.isEmpty() ? -1 : streams[0]["nb_frames"].toString().toInt();
}

struct Recording {
    bool ok = false;
    int frames = 0;
    bench::Cost cost;
};

// Only the WM_CAP_SEQUENCE message is measured. Connecting, choosing the format and filling in the
// setup come before it, and the status, the teardown and the frame count after it, so none of them
// adds to the cost.
Recording recordThroughCaptureWindow(const QString &path, int seconds) {
    const win::HWND window = capCreateCaptureWindowA("bench", 0, 0, 0, Width, Height, 0, 0);
    win::SendMessage(window, WM_CAP_DRIVER_CONNECT, 0, 0);
    auto *capture = qobject_cast<CaptureWindow *>(win::widgetOf(window));
    // Starting from the current format keeps the fields that are not set here.
    VideoFormat format = capture->videoFormat();
    format.width = Width;
    format.height = Height;
    format.framesPerSecond = FramesPerSecond;
    capture->changeVideoFormat(format);
    // The message carries a bare pointer, so the bytes need a named owner that lives until
    // SendMessage returns.
    const QByteArray name = path.toLocal8Bit();
    win::SendMessage(window, WM_CAP_FILE_SET_CAPTURE_FILEA, 0,
                     reinterpret_cast<win::LPARAM>(name.constData()));
    CAPTUREPARMS parms;
    // The present setup is read first, so that the fields left alone below go back as they were.
    win::SendMessage(window, WM_CAP_GET_SEQUENCE_SETUP, sizeof parms,
                     reinterpret_cast<win::LPARAM>(&parms));
    // Integer division gives 33333 microseconds a frame. Over 10 seconds, 300 such frames take
    // 9.9999 s, just inside the time limit.
    parms.dwRequestMicroSecPerFrame = 1000000 / FramesPerSecond;
    parms.fLimitEnabled = 1;
    parms.wTimeLimit = static_cast<UINT32>(seconds);
    // Without yielding, Video for Windows captures on the calling thread and the message returns
    // once the recording has ended. The measurement below depends on that.
    parms.fYield = 0;
    win::SendMessage(window, WM_CAP_SET_SEQUENCE_SETUP, sizeof parms,
                     reinterpret_cast<win::LPARAM>(&parms));

    bool started = false;
    Recording recording;
    recording.cost =
        bench::measure([&] { started = win::SendMessage(window, WM_CAP_SEQUENCE, 0, 0) != 0; });
    if (!started) std::fprintf(stderr, "capture failed: %s\n", qPrintable(capLastError(window)));
    // The error text and the status both belong to the window, so they are fetched before
    // DestroyWindow.
    CAPSTATUS status;
    win::SendMessage(window, WM_CAP_GET_STATUS, sizeof status,
                     reinterpret_cast<win::LPARAM>(&status));
    win::DestroyWindow(window);
    recording.frames = framesInFile(path);
    // The count must match exactly: 10 seconds need 300 frames in the file, and a single dropped
    // frame fails the round.
    recording.ok = started && status.dwCurrentVideoFramesDropped == 0 &&
                   recording.frames == seconds * FramesPerSecond;
    if (status.dwCurrentVideoFramesDropped != 0)
        std::fprintf(stderr, "the capture window dropped %u frames\n",
                     static_cast<unsigned>(status.dwCurrentVideoFramesDropped));
    return recording;
}

// Gives the same kind of Recording from a child process. The cost still includes ffmpeg's
// start-up, which main takes off, and ok is the child's own result.
Recording recordThroughFfmpeg(const QString &path, int seconds) {
    // The test card's own graph: ffmpeg reads bottom-up BGR and writes it unchanged.
    const std::string source = QStringLiteral("testsrc2=size=%1x%2:rate=%3,vflip,format=bgr24")
                                   .arg(Width)
                                   .arg(Height)
                                   .arg(FramesPerSecond)
                                   .toStdString();
    // -re makes ffmpeg read the source at its frame rate, so it takes as long as a live capture
    // instead of running flat out. -y lets each round overwrite the file of the one before.
    const bench::ChildRun run =
        bench::runChild({"ffmpeg", "-v", "error", "-y", "-re", "-f", "lavfi", "-i", source, "-t",
                         std::to_string(seconds), "-c:v", "rawvideo", path.toStdString()});
    Recording recording{run.ok, framesInFile(path), run.cost};
    return recording;
}

} // namespace

int main(int argc, char **argv) {
    // Qt reads this when the application object is built, so it is set first. A platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    const bench::Options options = bench::parseOptions(argc, argv, "[seconds]");
    // A length on the command line wins over --quick. Text that is not a number becomes 0 in atoi
    // and is raised to 1 second.
    const int seconds = !options.arguments.empty()
                            ? std::max(1, std::atoi(options.arguments[0].c_str()))
                        : options.quick ? 2
                                        : 10;
    QApplication app(argc, argv);
    QTemporaryDir folder;

    bench::printHeading(
        QStringLiteral("Recording the test card, %1x%2 at %3 fps for %4 s, uncompressed BGR")
            .arg(Width)
            .arg(Height)
            .arg(FramesPerSecond)
            .arg(seconds)
            .toStdString(),
        "capture window (WM_CAP_SEQUENCE), this process's CPU",
        "ffmpeg -re -f lavfi (same graph) -c:v rawvideo, its own CPU", options.rounds);
    // Measured once and subtracted from every ffmpeg round below.
    const bench::Cost startUp = bench::startUpOf({"ffmpeg", "-hide_banner", "-version"});
    bench::printStartUp("ffmpeg", startUp);

    bench::Series ours, anchor;
    std::vector<double> oursFrames, anchorFrames;
    const QString oursFile = folder.filePath("ours.avi");
    const QString anchorFile = folder.filePath("ffmpeg.avi");
    // Both steps reuse their own file name in each round. Costs and frames are added before the
    // result is returned, but a failure ends main before the figures are printed.
    const bool ok =
        bench::inTurns(options.rounds, {[&] {
                                            const Recording recording =
                                                recordThroughCaptureWindow(oursFile, seconds);
                                            ours.add(recording.cost);
                                            oursFrames.push_back(recording.frames);
                                            return recording.ok;
                                        },
                                        [&] {
                                            const Recording recording =
                                                recordThroughFfmpeg(anchorFile, seconds);
                                            anchor.add(recording.cost - startUp);
                                            anchorFrames.push_back(recording.frames);
                                            return recording.ok;
                                        }});
    if (!ok) {
        std::fputs("a recording failed\n", stderr);
        return 1;
    }
    bench::printFigure("frames written", oursFrames, anchorFrames, "");
    bench::printFigure("wall", ours.wall, anchor.wall, "s");
    bench::printFigure("CPU", ours.cpu, anchor.cpu, "s");
    return 0;
}
