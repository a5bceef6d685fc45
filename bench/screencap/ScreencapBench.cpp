// Records a moving picture (ffplay showing FFmpeg's testsrc2) on a private 1920x1080 Xvfb for
// a while with Pemrick's recorder and with ffmpeg's x11grab, taking turns (A B A B), into the
// same codec: full frames to /dev/shm and Motion JPEG at the same quantiser. Prints, for each,
// the frames kept per tick due, the movie's length per wall second, the CPU time (user +
// system), the file size, and the ratios of Pemrick to ffmpeg (medians over the rounds).
// Usage: bench_screencap [seconds per recording, 20] [rounds, 1]
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "screencap/MasterModule.h"
#include "screencap/SetupForm.h"
#include "screencap/WindowsAPI.h"
#include "tests/platform/screen/XvfbDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
// The quantiser Pemrick's Motion JPEG uses at the compressor dialog's default quality (75 %).
constexpr int MjpegQuantiser = 4;

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Probe {
    int frames = 0; // packets that carry a picture
    double duration = 0;
    QString pixelFormat;
};

Probe probe(const QString &path, int rate) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                              "packet=size:stream=pix_fmt", "-of", "json", path});
    ffprobe.waitForFinished(-1);
    const QJsonObject answer = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    Probe result;
    int packets = 0;
    for (const auto &packet : answer["packets"].toArray()) {
        ++packets;
        if (packet.toObject()["size"].toString().toInt() > 0) ++result.frames;
    }
    result.duration = static_cast<double>(packets) / rate;
    const QJsonArray streams = answer["streams"].toArray();
    if (!streams.isEmpty()) result.pixelFormat = streams[0].toObject()["pix_fmt"].toString();
    return result;
}

struct Run {
    double kept = 0;   // frames with a picture / ticks due
    double pace = 0;   // movie duration / wall time
    double cpu = 0;    // seconds of user + system time
    double sizeMb = 0; // file size
    QString pixelFormat;
};

Run recordWithPemrick(const QString &path, const QString &compressor, int rate, int seconds) {
    screencap::Recorder = screencap::RecorderState{};
    screencap::ReadSettings(QFileInfo(path).absolutePath());
    screencap::SetupForm &form = screencap::SetupForm::instance();
    form.FileFormatMode->setListIndex(screencap::AviMovie);
    form.FilenameField->setText(path);
    form.FrameRateList->setListIndex(rate - 1);
    form.StrechImage->setValue(0);
    ui::DialogSeam::push(compressor);
    ui::DialogSeam::push(ui::vbOK);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    form.Menu->click(screencap::RecordItem);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    form.Menu->click(screencap::RecordItem);
    const double wallSeconds = wall.elapsed() / 1000.0;
    Run run;
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const Probe movie = probe(path, rate);
    run.kept = movie.frames / (wallSeconds * rate);
    run.pace = movie.duration / wallSeconds;
    run.sizeMb = QFileInfo(path).size() / 1e6;
    run.pixelFormat = movie.pixelFormat;
    QFile::remove(path);
    return run;
}

Run recordWithFfmpeg(const QString &display, const QString &path, bool mjpeg,
                     const QString &pixelFormat, int rate, int seconds) {
    QStringList arguments = {"-v",
                             "error",
                             "-y",
                             "-f",
                             "x11grab",
                             "-draw_mouse",
                             "0",
                             "-framerate",
                             QString::number(rate),
                             "-video_size",
                             QStringLiteral("%1x%2").arg(Width).arg(Height),
                             "-i",
                             display,
                             "-t",
                             QString::number(seconds)};
    if (mjpeg)
        arguments +=
            {"-c:v", "mjpeg", "-q:v", QString::number(MjpegQuantiser), "-pix_fmt", pixelFormat};
    else
        arguments += {"-c:v", "rawvideo", "-pix_fmt", "bgr24"};
    arguments += path;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start("ffmpeg", arguments);
    ffmpeg.waitForFinished(-1);
    const double wallSeconds = wall.elapsed() / 1000.0;
    Run run;
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    const Probe movie = probe(path, rate);
    // Ticks due over the seconds asked for: ffmpeg's start-up is not part of its recording.
    run.kept = movie.frames / (static_cast<double>(seconds) * rate);
    run.pace = movie.duration / wallSeconds;
    run.sizeMb = QFileInfo(path).size() / 1e6;
    run.pixelFormat = movie.pixelFormat;
    QFile::remove(path);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 1;

    XvfbDisplay desktop(Width, Height);
    if (!desktop.isRunning()) {
        fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(desktop.errorText()));
        return 1;
    }
    qputenv("DISPLAY", desktop.name().toLocal8Bit());
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.setStandardOutputFile(QProcess::nullDevice());
    player.start("ffplay", {"-loglevel", "error", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(Width).arg(Height),
                            "-noborder", "-left", "0", "-top", "0", "-an"});
    if (!player.waitForStarted(10000)) {
        fprintf(stderr, "ffplay did not start\n");
        return 1;
    }
    QEventLoop settle; // the player's window comes up
    QTimer::singleShot(2000, &settle, &QEventLoop::quit);
    settle.exec();

    QTemporaryDir shm(QStringLiteral("/dev/shm/bench_screencap-XXXXXX"));
    screencap::SetTitleAndDefaults();
    screencap::LoadSetupForm();
    printf("%d s a recording, %d round(s), %dx%d, Pemrick (P) against ffmpeg x11grab (F)\n",
           seconds, rounds, Width, Height);
    printf("%-6s %4s | %8s %8s | %8s %8s | %8s %8s %6s | %9s %9s\n", "codec", "fps", "kept P",
           "kept F", "pace P", "pace F", "cpu P s", "cpu F s", "P/F", "MB P", "MB F");
    for (const bool mjpeg : {false, true})
        for (const int rate : {10, 30}) {
            std::vector<double> keptP, keptF, paceP, paceF, cpuP, cpuF, sizeP, sizeF;
            for (int round = 0; round < rounds; ++round) {
                const Run ours =
                    recordWithPemrick(shm.filePath("pemrick.avi"),
                                      mjpeg ? QStringLiteral("MJPG") : QString(), rate, seconds);
                const Run theirs = recordWithFfmpeg(desktop.name(), shm.filePath("ffmpeg.avi"),
                                                    mjpeg, ours.pixelFormat, rate, seconds);
                keptP.push_back(ours.kept);
                keptF.push_back(theirs.kept);
                paceP.push_back(ours.pace);
                paceF.push_back(theirs.pace);
                cpuP.push_back(ours.cpu);
                cpuF.push_back(theirs.cpu);
                sizeP.push_back(ours.sizeMb);
                sizeF.push_back(theirs.sizeMb);
            }
            printf("%-6s %4d | %8.3f %8.3f | %8.3f %8.3f | %8.2f %8.2f %6.2f | %9.1f %9.1f\n",
                   mjpeg ? "mjpeg" : "raw", rate, median(keptP), median(keptF), median(paceP),
                   median(paceF), median(cpuP), median(cpuF), median(cpuP) / median(cpuF),
                   median(sizeP), median(sizeF));
            fflush(stdout);
        }
    screencap::SetupForm::instance().exitProgram();
    player.terminate();
    player.waitForFinished(5000);
    return 0;
}
