/*
 * Gives each studio test a fresh start and clears up after it, and reads finished movies back
 * through ffprobe. SetUp prepares the settings folder, globals and defaults but loads no window; a
 * test does that through loadStudio, and TearDown unloads whatever is still open.
 */
#include "tests/studio/capture/StudioFixture.h"

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/Master.h"
#include "studio/StudioGlobals.h"
#include "studio/VideoInfo.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace studio;

void StudioFixture::SetUp() {
    qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
    ui::DialogSeam::clear();
    ui::setApplicationTitle("Video Morvanel 2003");
    // The globals outlive a test, so they are reset before the start defaults are applied; the
    // other order would wipe any defaults stored in them.
    Globals = StudioGlobals{};
    FixProgramFolder(folder.path());
    SetStartDefaults();
    setCommandLine(QString());
}

void StudioFixture::TearDown() {
    VideoInfo::unload();
    if (Master::loaded()) Master::instance().unloadBy(CloseMode::Code);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::DialogSeam::clear();
}

void StudioFixture::useDrivers(const QByteArray &drivers) {
    qputenv("MORVANEL_CAPTURE_DRIVERS", drivers);
}

Master &StudioFixture::loadStudio(const QByteArray &drivers) {
    // The drivers are named first because loading the main window already connects one.
    useDrivers(drivers);
    return Master::instance();
}

ProbedMovie probeMovie(const QString &path) {
    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=nb_read_frames,width,height", "-of", "json", path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return {};
    const QJsonArray streams =
        QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
    if (streams.isEmpty()) return {};
    const QJsonObject video = streams.first().toObject();
    // ffprobe writes the frame count as a JSON string but the sizes as numbers, hence the two
    // conversions.
    return {video["nb_read_frames"].toString().toInt(), video["width"].toInt(),
            video["height"].toInt()};
}
