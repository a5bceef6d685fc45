#include "screencap/WindowsAPI.h"

#include "common/languageroutines/Languageroutines.h"
#include "platform/screen/ScreenGrabber.h"

#include <memory>

namespace screencap {
namespace {

std::unique_ptr<screen::ScreenGrabber> &grabberSlot() {
    static std::unique_ptr<screen::ScreenGrabber> grabber;
    return grabber;
}

} // namespace

bool isWaylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QStringLiteral("wayland"), Qt::CaseInsensitive) == 0 ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString noDesktopText() {
    if (isWaylandSession())
        return languageroutines::TranslateText(
            QStringLiteral("Pemrick needs an X11 session to grab the desktop: this is a Wayland "
                           "session. Log in with an X11 (Xorg) session to record the screen."));
    return languageroutines::TranslateText(QStringLiteral("The desktop cannot be grabbed: ")) +
           screen::ScreenGrabber::openError();
}

screen::ScreenGrabber *GetDesktopDC() {
    if (isWaylandSession()) return nullptr;
    auto &grabber = grabberSlot();
    if (!grabber) grabber = screen::ScreenGrabber::open();
    return grabber.get();
}

void forgetDesktop() {
    grabberSlot().reset();
}

QSize screenSize() {
    screen::ScreenGrabber *desktop = GetDesktopDC();
    return desktop ? desktop->primaryMonitor().size() : QSize();
}

QImage grabDesktop(const QSize &target, GrabPixels pixels) {
    screen::ScreenGrabber *desktop = GetDesktopDC();
    if (!desktop) return {};
    QImage picture = desktop->grabScaled(desktop->primaryMonitor(), target,
                                         pixels == GrabPixels::Bgr24 ? screen::PixelFormat::Bgr24
                                                                     : screen::PixelFormat::Rgb32);
    // A server that went away is reached again by the next grab.
    if (picture.isNull()) grabberSlot().reset();
    return picture;
}

} // namespace screencap
