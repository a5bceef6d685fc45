// A small host form for the notification-area tests: it keeps one SystemTray on a real
// display, takes commands line by line on its standard input and writes every event of the
// control, and every opening of its menu, as a line on its standard output. The menu opens
// on the right button's MouseDown, as the programs' main windows open theirs.
#include "common/systemtray/SystemTray.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The window the desktop embeds for the icon, for clicks aimed at it.
QString iconWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->isVisible())
            return QString::number(widget->winId());
    return QStringLiteral("0");
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget form;
    // "--module" hosts the icon with the baby monitor's tip rule.
    const bool module = app.arguments().contains(QStringLiteral("--module"));
    SystemTray tray(&form, module ? SystemTray::TipRule::Module : SystemTray::TipRule::Control);
    QMenu menu;
    menu.addAction(QStringLiteral("About..."));
    menu.addAction(QStringLiteral("Exit"));
    QObject::connect(&menu, &QMenu::aboutToShow, [] { say(QStringLiteral("menu shown")); });
    QObject::connect(&menu, &QMenu::aboutToHide, [] { say(QStringLiteral("menu closed")); });

    QObject::connect(&tray, &SystemTray::MouseDown, [&](std::int16_t button) {
        say(QStringLiteral("MouseDown %1").arg(button));
        if (button == SystemTray::RightButton) menu.exec(QCursor::pos());
    });
    QObject::connect(&tray, &SystemTray::MouseUp,
                     [](std::int16_t button) { say(QStringLiteral("MouseUp %1").arg(button)); });
    QObject::connect(&tray, &SystemTray::DblClick,
                     [](std::int16_t button) { say(QStringLiteral("DblClick %1").arg(button)); });

    const auto run = [&](const QString &line) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("tip")) {
            tray.setToolTip(argument);
        } else if (command == QLatin1String("add")) {
            say(QStringLiteral("add %1").arg(tray.Add()));
        } else if (command == QLatin1String("update")) {
            say(QStringLiteral("update %1").arg(tray.Update(QPixmap(), argument)));
        } else if (command == QLatin1String("state")) {
            say(QStringLiteral("state available=%1 shown=%2 window=%3 menu=%4 tip=%5")
                    .arg(SystemTray::NotificationAreaAvailable())
                    .arg(tray.IconShown())
                    .arg(iconWindow())
                    .arg(tray.trayIcon().contextMenu() != nullptr)
                    .arg(tray.ShownTip()));
        } else if (command == QLatin1String("quit")) {
            app.quit();
        }
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            run(line);
        }
    });
    return app.exec();
}
