// Records a moving picture (ffplay showing FFmpeg's testsrc2) on a private 1920x1080 Xvfb for
// a while with Pemrick's recorder and with ffmpeg's x11grab, taking turns (A B A B), into the
// same codec: full frames to /dev/shm and Motion JPEG at the same quantiser. Prints, for each,
// the frames kept per tick due, the movie's length per wall second, the CPU time (user +
// system; ffmpeg's own, less its bare start-up), the file size, and the ratios of Pemrick to
// ffmpeg (medians over the rounds).
// Usage: bench_screencap [--rounds N] [--quick] [seconds per recording, 10]
#include "bench/support/BenchHarness.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "screencap/MasterModule.h"
#include "screencap/SetupForm.h"
#include "screencap/WindowsAPI.h"
#include "tests/platform/screen/XvfbDisplay.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

// Three places must agree on this size: the Xvfb screen, ffplay's test picture placed borderless
// at 0,0, and the area x11grab reads. The moving picture then fills the whole recorded area for
// both recorders.
constexpr int Width = 1920;
constexpr int Height = 1080;
// The quantiser Pemrick's Motion JPEG uses at the compressor dialog's default quality (75 %).
constexpr int MjpegQuantiser = 4;

// Keeps pictures apart from time. Of 100 packets at 10 fps with 20 of them empty, frames is 80
// while duration is still 10 s.
struct Probe {
    int frames = 0; // packets that carry a picture
    double duration = 0;
    QString pixelFormat;
};

// Lists the first video stream's packets and pixel format through ffprobe. When ffprobe yields no
// usable JSON the object is empty, so the result has no frames, no duration and an empty
// pixelFormat; the turns in main take that empty format as the sign of a failed recording.
Probe probe(const QString &path, int rate) {
    const bench::ChildRun ffprobe =
        bench::runChild({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                         "packet=size:stream=pix_fmt", "-of", "json", path.toStdString()},
                        bench::Output::Capture);
    const QJsonObject answer =
        QJsonDocument::fromJson(QByteArray::fromStdString(ffprobe.output)).object();
    Probe result;
    int packets = 0;
    for (const auto &packet : answer["packets"].toArray()) {
        ++packets;
        // ffprobe writes packet sizes as JSON strings, hence toString before toInt. A missing size
        // becomes 0 and counts as a packet without a picture.
        if (packet.toObject()["size"].toString().toInt() > 0) ++result.frames;
    }
    // An empty packet still takes up one tick of the movie, so the length comes from all packets,
    // not from frames.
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

// Drives the real setup form in this process. State is reset and settings are read first, so the
// values set on the form afterwards have the last word. The compressor and the OK answer are
// queued, in that order, before the click that starts recording.
Run recordWithPemrick(const QString &path, const QString &compressor, int rate, int seconds) {
    screencap::Recorder = screencap::RecorderState{};
    screencap::ReadSettings(QFileInfo(path).absolutePath());
    screencap::SetupForm &form = screencap::SetupForm::instance();
    form.FileFormatMode->setListIndex(screencap::AviMovie);
    form.FilenameField->setText(path);
    // The list index counts from 0, so 10 fps is row 9 and 30 fps is row 29.
    form.FrameRateList->setListIndex(rate - 1);
    form.StrechImage->setValue(0);
    ui::DialogSeam::push(compressor);
    ui::DialogSeam::push(ui::vbOK);
    // The same menu item starts and stops the recording. Between the clicks a local event loop
    // keeps this process's events running for the whole time; a plain sleep would hold them up.
    // The measured cost includes the work of both clicks.
    const bench::Cost cost = bench::measure([&] {
        form.Menu->click(screencap::RecordItem);
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        form.Menu->click(screencap::RecordItem);
    });
    const double wallSeconds = cost.wallSeconds;
    Run run;
    run.cpu = cost.cpuSeconds;
    const Probe movie = probe(path, rate);
    // Ticks due follow the measured wall time, not the seconds asked for: 300 pictures in 10.2 s
    // at 30 fps are 300 / 306, about 0.98.
    run.kept = movie.frames / (wallSeconds * rate);
    run.pace = movie.duration / wallSeconds;
    run.sizeMb = QFileInfo(path).size() / 1e6;
    run.pixelFormat = movie.pixelFormat;
    QFile::remove(path);
    return run;
}

// Runs ffmpeg as a child and takes the bare start-up off its wall and CPU time. pixelFormat
// matters only for Motion JPEG; a raw recording is always bgr24.
Run recordWithFfmpeg(const QString &display, const QString &path, bool mjpeg,
                     const QString &pixelFormat, int rate, int seconds,
                     const bench::Cost &startUp) {
    // ffmpeg applies options to the next file named, so the grabber's settings must stand before
    // -i, and -t and the codec between -i and the output path.
    QStringList arguments = {"ffmpeg",      "-v",
                             "error",       "-y",
                             "-f",          "x11grab",
                             "-draw_mouse", "0",
                             "-framerate",  QString::number(rate),
                             "-video_size", QStringLiteral("%1x%2").arg(Width).arg(Height),
                             "-i",          display,
                             "-t",          QString::number(seconds)};
    // Motion JPEG takes the pixel format found in Pemrick's movie, so both encoders work on the
    // same chroma layout.
    if (mjpeg)
        arguments +=
            {"-c:v", "mjpeg", "-q:v", QString::number(MjpegQuantiser), "-pix_fmt", pixelFormat};
    else
        arguments += {"-c:v", "rawvideo", "-pix_fmt", "bgr24"};
    arguments += path;
    std::vector<std::string> argv;
    for (const QString &argument : arguments)
        argv.push_back(argument.toStdString());
    const bench::Cost cost = bench::runChild(argv).cost - startUp;
    const double wallSeconds = cost.wallSeconds;
    Run run;
    run.cpu = cost.cpuSeconds;
    const Probe movie = probe(path, rate);
    // Ticks due over the seconds asked for: ffmpeg's start-up is not part of its recording.
    run.kept = movie.frames / (static_cast<double>(seconds) * rate);
    run.pace = movie.duration / wallSeconds;
    run.sizeMb = QFileInfo(path).size() / 1e6;
    run.pixelFormat = movie.pixelFormat;
    // Removed only after probing and sizing. A raw bgr24 frame is 1920 x 1080 x 3 = 6,220,800
    // bytes, so 10 s at 30 fps holds about 1.9 GB of shared memory.
    QFile::remove(path);
    return run;
}

// One entry per recording in each vector, in step with one another; the medians are taken from
// these.
struct Figures {
    std::vector<double> kept, pace, cpu, sizeMb;
    void add(const Run &run) {
        kept.push_back(run.kept);
        pace.push_back(run.pace);
        cpu.push_back(run.cpu);
        sizeMb.push_back(run.sizeMb);
    }
};

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication is constructed, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::Options options = bench::parseOptions(argc, argv, "[seconds]");
    QApplication app(argc, argv);
    // A length given on the command line wins over --quick. atoi turns text that is no number into
    // 0, which max raises to 1 second.
    const int seconds = !options.arguments.empty()
                            ? std::max(1, std::atoi(options.arguments[0].c_str()))
                        : options.quick ? 2
                                        : 10;

    XvfbDisplay desktop(Width, Height);
    if (!desktop.isRunning()) {
        fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(desktop.errorText()));
        return 1;
    }
    // Set once Xvfb is up and before ffplay starts, since a child inherits the environment of the
    // moment it is started.
    qputenv("DISPLAY", desktop.name().toLocal8Bit());
    QProcess player;
    // ffplay's errors stay visible, while its standard output is dropped to keep it out of the
    // printed figures.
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
    bench::printHeading(QStringLiteral("Recording a moving %1x%2 desktop, %3 s a recording")
                            .arg(Width)
                            .arg(Height)
                            .arg(seconds)
                            .toStdString(),
                        "Pemrick's recorder, this process's CPU",
                        "ffmpeg -f x11grab into the same codec, its own CPU", options.rounds);
    const bench::Cost startUp = bench::startUpOf({"ffmpeg", "-hide_banner", "-version"});
    bench::printStartUp("ffmpeg", startUp);
    bool ok = true;
    for (const bool mjpeg : {false, true})
        for (const int rate : {10, 30}) {
            Figures ours, theirs;
            // Shared by the two turns below: Pemrick's recording fills it and ffmpeg's reads it,
            // so Pemrick must go first. It starts empty for each codec and rate.
            QString pixelFormat;
            // inTurns stands on the left of && so that it still runs after an earlier combination
            // failed; ok keeps that failure for the exit code.
            ok = bench::inTurns(options.rounds,
                                {[&] {
                                     const Run run = recordWithPemrick(
                                         shm.filePath("pemrick.avi"),
                                         mjpeg ? QStringLiteral("MJPG") : QString(), rate, seconds);
                                     pixelFormat = run.pixelFormat;
                                     ours.add(run);
                                     // The run is added to the figures before its success is
                                     // judged, so a failed one is among them too.
                                     return !pixelFormat.isEmpty();
                                 },
                                 [&] {
                                     const Run run = recordWithFfmpeg(
                                         desktop.name(), shm.filePath("ffmpeg.avi"), mjpeg,
                                         pixelFormat, rate, seconds, startUp);
                                     theirs.add(run);
                                     return !run.pixelFormat.isEmpty();
                                 }}) &&
                 ok;
            const std::string label =
                QStringLiteral("%1 %2 fps ").arg(mjpeg ? "mjpeg" : "raw").arg(rate).toStdString();
            bench::printFigure(label + "frames kept / due", ours.kept, theirs.kept, "");
            bench::printFigure(label + "movie s / wall s", ours.pace, theirs.pace, "");
            bench::printFigure(label + "CPU", ours.cpu, theirs.cpu, "s");
            bench::printFigure(label + "file size", ours.sizeMb, theirs.sizeMb, "MB");
        }
    // The form is closed while the private display still runs; desktop is destroyed only when main
    // returns, after the player has been asked to end and given up to 5 s.
    screencap::SetupForm::instance().exitProgram();
    player.terminate();
    player.waitForFinished(5000);
    if (!ok) fprintf(stderr, "a recording failed\n");
    return ok ? 0 : 1;
}
