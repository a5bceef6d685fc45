/*
 * Gives each studio test its own program folder, configuration home and fresh shared state, and
 * takes the main window down again afterwards. SetUp points the environment at the test's
 * temporary folder before freshStart rebuilds the globals, so nothing carries over from the test
 * before. Capture drivers travel through an environment variable, so they have to be named before
 * the main window is first created; loadStudio keeps that order. The two free helpers let a test
 * act inside a modal view and check a finished movie from outside the program.
 */
#include "tests/studio/support/StudioFixture.h"

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/Fullscreen.h"
#include "studio/capture/VideoInfo.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace studio;

void StudioFixture::SetUp() {
    qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
    ui::DialogSeam::clear();
    ui::setApplicationTitle("Video Morvanel 2003");
    freshStart();
}

void StudioFixture::freshStart(const QString &commandLine) {
    // The whole structure is replaced first; done later, it would discard whatever the next steps
    // had stored in it.
    Globals = StudioGlobals{};
    FixProgramFolder(folder.path());
    SetStartDefaults();
    setCommandLine(commandLine);
}

void StudioFixture::TearDown() {
    VideoInfo::unload();
    // Asking loaded() first matters because instance() creates the window, and a test that never
    // loaded it would build one here just to unload it.
    if (Master::loaded()) Master::instance().unloadBy(CloseMode::Code);
    // Objects given to deleteLater() wait for an event loop, and none runs between tests, so their
    // deletion is forced here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::DialogSeam::clear();
}

void StudioFixture::useDrivers(const QByteArray &drivers) {
    qputenv("MORVANEL_CAPTURE_DRIVERS", drivers);
}

Master &StudioFixture::loadStudio(const QByteArray &drivers) {
    useDrivers(drivers);
    return Master::instance();
}

bool StudioFixture::driverConnected() {
    return QTest::qWaitFor(
        [] { return VideoScreen::loaded() && VideoScreen::instance().DeviceFamily == "vfw"; },
        10000);
}

std::unique_ptr<QTimer> whenFullScreenShows(std::function<void()> whileShown) {
    auto poll = std::make_unique<QTimer>();
    QTimer *timer = poll.get();
    // The timer owns this connection, so destroying the returned pointer also drops the callback,
    // whether or not it ran.
    QObject::connect(timer, &QTimer::timeout, [timer, whileShown = std::move(whileShown)] {
        if (!Fullscreen::loaded() || !Fullscreen::instance().isVisible()) return;
        // Stopped before the callback, which may let events run and would otherwise be entered
        // again 10 ms later.
        timer->stop();
        whileShown();
    });
    timer->start(10);
    return poll;
}

ProbedMovie probeMovie(const QString &path) {
    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                 "stream=nb_read_frames,width,height", "-of", "json", path});
    // The empty braces give the defaults of ProbedMovie: frames -1, width 0, height 0.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return {};
    const QJsonArray streams =
        QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
    if (streams.isEmpty()) return {};
    const QJsonObject video = streams.first().toObject();
    // ffprobe writes the frame count as a JSON string but the sizes as numbers, hence the two
    // conversions; a stream without a count gives 0, not -1.
    return {video["nb_read_frames"].toString().toInt(), video["width"].toInt(),
            video["height"].toInt()};
}
