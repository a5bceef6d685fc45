/*
 * Keeps a single tray icon and routes its clicks to the window and menu given to TrayAddIcon. The
 * three pointers are shared by the functions here and turn null when their object is deleted, so
 * calls made before TrayAddIcon or after TrayRemoveIcon do nothing or give an empty answer.
 */
#include "monitor/SysTrayAPI.h"

#include "common/systemtray/SystemTray.h"
#include "monitor/SnapshotText.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace monitor {

namespace {

QPointer<SystemTray> tray;
QPointer<QWidget> trayForm;
QPointer<QMenu> trayMenu;

void TrayWindowProc_MouseUp(std::int16_t button) {
    if (button == SystemTray::LeftButton) {
        if (trayForm) {
            trayForm->show();
            trayForm->raise();
            trayForm->activateWindow();
        }
        TraySetTip(TrayTipText(QStringLiteral("Ready")));
    } else if (button == SystemTray::RightButton && trayMenu) {
        trayMenu->popup(QCursor::pos());
    }
}

} // namespace

bool TrayAddIcon(QWidget *form, QMenu *menu) {
    // An earlier icon goes first, so a second call replaces it rather than adding another.
    TrayRemoveIcon();
    trayForm = form;
    trayMenu = menu;
    tray = new SystemTray(form, SystemTray::TipRule::Module);
    tray->hide();
    // With the tray as context object, the connection ends when the tray is deleted.
    QObject::connect(tray, &SystemTray::MouseUp, tray, &TrayWindowProc_MouseUp);
    return tray->Add();
}

void TraySetTip(const QString &tip) {
    if (tray) tray->Update(QPixmap(), tip);
}

void TraySetIcon(const QPixmap &picture) {
    if (tray) tray->Update(picture);
}

void TrayRemoveIcon() {
    if (!tray) return;
    tray->Delete();
    delete tray;
}

bool TrayIconShown() {
    return tray && tray->IconShown();
}

QString TrayTip() {
    return tray ? tray->ShownTip() : QString();
}

} // namespace monitor
