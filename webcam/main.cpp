// tovin, the webcam: the application object, the program's title, then Main.
#include "platform/shell/Termination.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "webcam/MainModule.h"
#include "webcam/Master.h"
#include "webcam/WebcamSettings.h"

#include <QTimer>

int main(int argc, char **argv) {
    ui::Application app(argc, argv);
    QApplication::setApplicationName(webcam::ProgramTitle());
    ui::setApplicationTitle(webcam::ProgramTitle());
    QApplication::setQuitOnLastWindowClosed(false);
    // A request to end that comes while the main window loads waits for the load to finish.
    static bool starting = true;
    static bool endRequested = false;
    shell::onTerminationRequest([] {
        if (starting)
            endRequested = true;
        else
            webcam::UnloadAllForms();
    });
    if (!webcam::Main(QApplication::arguments().mid(1).join(QLatin1Char(' ')))) return 0;
    starting = false;
    QObject::connect(&webcam::Master::instance(), &QObject::destroyed, &app, &QApplication::quit);
    if (endRequested) QTimer::singleShot(0, &app, [] { webcam::UnloadAllForms(); });
    return QApplication::exec();
}
