// rivo2, the video capture studio: the application object, the program's title, then Main.
#include "studio/Main.h"
#include "platform/shell/Termination.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "studio/window/Master.h"

#include <QTimer>

int main(int argc, char **argv) {
    ui::Application app(argc, argv);
    const QString title = QStringLiteral("Video Morvanel 2003");
    QApplication::setApplicationName(title);
    ui::setApplicationTitle(title);
    studio::setCommandLine(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
    // The program ends with its main window, not with the splash that comes before it.
    QApplication::setQuitOnLastWindowClosed(false);
    // A request to end that comes while the start runs (the splash, the main window's load)
    // waits for the start to finish: closing the main window inside its own load handler would
    // pull it from under that handler, and a quit before the event loop runs would be lost.
    static bool starting = true;
    static bool endRequested = false;
    shell::onTerminationRequest([] {
        if (starting)
            endRequested = true;
        else
            studio::EndSession();
    });
    studio::Main();
    starting = false;
    if (!studio::Master::loaded()) return 0;
    QObject::connect(&studio::Master::instance(), &QObject::destroyed, &app, &QApplication::quit);
    if (endRequested) QTimer::singleShot(0, &app, studio::EndSession);
    return QApplication::exec();
}
