// lunet, the baby monitor: the application object, the program's title, then Main.
#include "common/msvideo/MSVIDEO.h"
#include "monitor/MainModule.h"
#include "monitor/Master.h"
#include "monitor/MonitorSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

int main(int argc, char **argv) {
    ui::Application app(argc, argv);
    const QString title = monitor::ProgramTitle();
    QApplication::setApplicationName(title);
    ui::setApplicationTitle(title);
    // The baby monitor tells the user when the driver refuses a preview rate or a dialog.
    msvideo::SetFailureMessages(msvideo::FailureMessages::Shown);
    QApplication::setQuitOnLastWindowClosed(false);
    if (!monitor::Main(QApplication::arguments().mid(1).join(QLatin1Char(' ')))) return 0;
    QObject::connect(&monitor::Master::instance(), &QObject::destroyed, &app, &QApplication::quit);
    return QApplication::exec();
}
