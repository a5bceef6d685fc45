// Records the test card at 640x480 and 30 frames per second through a capture window, then
// has the ffmpeg command line record the same picture uncompressed into an AVI file, and
// prints frames, dropped frames and CPU time of both, and their CPU ratio.
// Usage: bench_capture [seconds]   (20 by default)
#include "platform/capture/CaptureApi.h"
#include "platform/capture/CaptureWindow.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace capture;

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int FramesPerSecond = 30;

double cpuSeconds(const rusage &usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

int framesInFile(const QString &path) {
    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-select_streams", "v:0", "-show_streams", "-of", "json", path});
    probe.waitForFinished(-1);
    const QJsonArray streams =
        QJsonDocument::fromJson(probe.readAllStandardOutput())["streams"].toArray();
    return streams.isEmpty() ? -1 : streams[0]["nb_frames"].toString().toInt();
}

struct Result {
    int frames = 0;
    int dropped = 0;
    double cpu = 0;
};

Result recordThroughCaptureWindow(const QString &path, int seconds) {
    const win::HWND window = capCreateCaptureWindowA("bench", 0, 0, 0, Width, Height, 0, 0);
    win::SendMessage(window, WM_CAP_DRIVER_CONNECT, 0, 0);
    auto *capture = qobject_cast<CaptureWindow *>(win::widgetOf(window));
    VideoFormat format = capture->videoFormat();
    format.width = Width;
    format.height = Height;
    format.framesPerSecond = FramesPerSecond;
    capture->changeVideoFormat(format);
    const QByteArray name = path.toLocal8Bit();
    win::SendMessage(window, WM_CAP_FILE_SET_CAPTURE_FILEA, 0,
                     reinterpret_cast<win::LPARAM>(name.constData()));
    CAPTUREPARMS parms;
    win::SendMessage(window, WM_CAP_GET_SEQUENCE_SETUP, sizeof parms,
                     reinterpret_cast<win::LPARAM>(&parms));
    parms.dwRequestMicroSecPerFrame = 1000000 / FramesPerSecond;
    parms.fLimitEnabled = 1;
    parms.wTimeLimit = static_cast<UINT32>(seconds);
    parms.fYield = 0;
    win::SendMessage(window, WM_CAP_SET_SEQUENCE_SETUP, sizeof parms,
                     reinterpret_cast<win::LPARAM>(&parms));

    const double cpuBefore = processCpuSeconds();
    const bool started = win::SendMessage(window, WM_CAP_SEQUENCE, 0, 0) != 0;
    const double cpu = processCpuSeconds() - cpuBefore;
    if (!started) std::fprintf(stderr, "capture failed: %s\n", qPrintable(capLastError(window)));
    CAPSTATUS status;
    win::SendMessage(window, WM_CAP_GET_STATUS, sizeof status,
                     reinterpret_cast<win::LPARAM>(&status));
    win::DestroyWindow(window);
    return {framesInFile(path), static_cast<int>(status.dwCurrentVideoFramesDropped), cpu};
}

Result recordThroughFfmpeg(const QString &path, int seconds) {
    const QByteArray source = QStringLiteral("testsrc2=size=%1x%2:rate=%3")
                                  .arg(Width)
                                  .arg(Height)
                                  .arg(FramesPerSecond)
                                  .toUtf8();
    const QByteArray duration = QByteArray::number(seconds);
    const QByteArray output = path.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        execlp("ffmpeg", "ffmpeg", "-v", "error", "-y", "-re", "-f", "lavfi", "-i",
               source.constData(), "-t", duration.constData(), "-pix_fmt", "bgr24", "-c:v",
               "rawvideo", output.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {framesInFile(path), 0, cpuSeconds(usage)};
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir folder;

    std::printf("Recording the test card, %dx%d at %d fps for %d s\n", Width, Height,
                FramesPerSecond, seconds);
    const Result ours = recordThroughCaptureWindow(folder.filePath("ours.avi"), seconds);
    std::printf("capture window: %5d frames written, %3d dropped, CPU %.2f s\n", ours.frames,
                ours.dropped, ours.cpu);
    const Result ffmpeg = recordThroughFfmpeg(folder.filePath("ffmpeg.avi"), seconds);
    std::printf("ffmpeg command: %5d frames written,   - dropped, CPU %.2f s\n", ffmpeg.frames,
                ffmpeg.cpu);
    if (ffmpeg.cpu > 0)
        std::printf("CPU ratio (capture window / ffmpeg): %.2f\n", ours.cpu / ffmpeg.cpu);
    return ours.frames == seconds * FramesPerSecond && ours.dropped == 0 ? 0 : 1;
}
