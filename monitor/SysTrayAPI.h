// The baby monitor's notification-area icon: one icon for the main window, its tip and its
// picture, a left click that brings the window back and a right click that pops up the tray
// menu (About..., Exit). Over the shared SystemTray control. Where the desktop has no
// notification area the icon is not there, and the main window must stay reachable.
#pragma once

#include <QPixmap>
#include <QString>

class QMenu;
class QWidget;

namespace monitor {

// Adds the icon for form; menu pops up on a right click. False when the desktop has no
// notification area.
bool TrayAddIcon(QWidget *form, QMenu *menu);
void TraySetTip(const QString &tip);
void TraySetIcon(const QPixmap &picture);
void TrayRemoveIcon();
// Whether the user can reach the window through the icon now.
bool TrayIconShown();
QString TrayTip();

} // namespace monitor
