// Pemrick, the screen capture utility: the application object, then Main; the program lives
// while its setup window is loaded. An end asked from outside (SIGTERM, the session's logout)
// stops a running recording first, so the movie is finished and named.
#include "platform/shell/Termination.h"
#include "platform/ui/Application.h"
#include "screencap/MasterModule.h"
#include "screencap/SetupForm.h"

#include <QTimer>

namespace {

void stopAnyRecording() {
    if (screencap::Recorder.Recording || screencap::Recorder.MovieFile) screencap::StopRecording();
}

} // namespace

int main(int argc, char **argv) {
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pemrick"));
    // The program has no main window: it ends with its setup window.
    QApplication::setQuitOnLastWindowClosed(false);
    static bool starting = true;
    static bool endRequested = false;
    const auto endSession = [] {
        stopAnyRecording();
        if (screencap::SetupForm::loaded()) screencap::SetupForm::instance().exitProgram();
        QApplication::quit();
    };
    shell::onTerminationRequest([endSession] {
        if (starting)
            endRequested = true;
        else
            endSession();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] { stopAnyRecording(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { stopAnyRecording(); });
    screencap::Main();
    starting = false;
    if (!screencap::SetupForm::loaded()) return 0;
    QObject::connect(&screencap::SetupForm::instance(), &QObject::destroyed, &app,
                     &QApplication::quit);
    if (endRequested) QTimer::singleShot(0, &app, endSession);
    return QApplication::exec();
}
