// rivo2, the video capture studio: the application object, the program's title, then Main.
#include "studio/Main.h"
#include "platform/shell/Termination.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "studio/Master.h"

int main(int argc, char **argv) {
    ui::Application app(argc, argv);
    const QString title = QStringLiteral("Video Morvanel 2003");
    QApplication::setApplicationName(title);
    ui::setApplicationTitle(title);
    studio::setCommandLine(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
    // The program ends with its main window, not with the splash that comes before it.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::onTerminationRequest([] {
        if (!studio::Master::loaded() ||
            studio::Master::instance().unloadBy(studio::CloseMode::SessionEnd))
            QApplication::quit();
    });
    studio::Main();
    if (!studio::Master::loaded()) return 0;
    QObject::connect(&studio::Master::instance(), &QObject::destroyed, &app, &QApplication::quit);
    return QApplication::exec();
}
