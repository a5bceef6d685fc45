// lunet, the baby monitor: the application object, the program's title, then Main.
#include "common/msvideo/MSVIDEO.h"
#include "monitor/MainModule.h"
#include "monitor/Master.h"
#include "monitor/MonitorSettings.h"
#include "platform/shell/Termination.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

#include <QTimer>

int main(int argc, char **argv) {
    ui::Application app(argc, argv);
    const QString title = monitor::ProgramTitle();
    QApplication::setApplicationName(title);
    ui::setApplicationTitle(title);
    // The baby monitor tells the user when the driver refuses a preview rate or a dialog.
    msvideo::SetFailureMessages(msvideo::FailureMessages::Shown);
    // The program ends with its main window; the hidden modem link window does not hold it.
    QApplication::setQuitOnLastWindowClosed(false);
    monitor::ConfigureSharedWindows();
    // A request to end that comes while the start runs waits for the start to finish, and
    // then ends the program as its own "close" does.
    static bool starting = true;
    static bool endRequested = false;
    shell::onTerminationRequest([] {
        if (starting)
            endRequested = true;
        else
            monitor::UnloadAllForms();
    });
    const bool running = monitor::Main(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
    starting = false;
    if (!running) return 0;
    QObject::connect(&monitor::Master::instance(), &QObject::destroyed, &app, &QApplication::quit);
    if (endRequested) QTimer::singleShot(0, &app, [] { monitor::UnloadAllForms(); });
    return QApplication::exec();
}
