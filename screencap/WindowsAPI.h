// The desktop as the screen capture utility grabs it: one X connection of the program's own
// (opened on first use, opened again after the server went away), the primary monitor's
// rectangle in X pixels, and a Wayland session told apart, where no grab is attempted: a
// desktop grab there would need the desktop portal and the user's consent, and XWayland
// shows only X clients.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace screen {
class ScreenGrabber;
}

namespace screencap {

// XDG_SESSION_TYPE is "wayland" or WAYLAND_DISPLAY is set.
bool isWaylandSession();
// What the user is told when no grab can be made here.
QString noDesktopText();

// The program's grabber of the desktop, or none (no X11 session, no X server).
screen::ScreenGrabber *GetDesktopDC();
// Lets go of the desktop connection; the next use opens one to $DISPLAY afresh.
void forgetDesktop();
// Our own windows (the tray menu, a message box) are kept out of the grabs: once watched, every
// window of the program that leaves the screen is noted, and the next grab first waits (a
// bounded while) until the X server has taken it away and what lay under it is drawn again.
void watchOwnWindows();
void letOwnWindowsClear();

// The primary monitor's size in X pixels; an empty size without a desktop.
QSize screenSize();
// How a grab keeps its pixels: blue, green, red bytes (a 24-bit bitmap's rows), or 32 bits
// with blue in the lowest byte (a 32-bit bitmap's), which an encoder reads without a
// conversion of its own.
enum class GrabPixels { Bgr24, Bgrx32 };
// The primary monitor scaled to the target size (a null image when it cannot be had).
QImage grabDesktop(const QSize &target, GrabPixels pixels = GrabPixels::Bgr24);

} // namespace screencap
