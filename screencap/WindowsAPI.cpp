#include "screencap/WindowsAPI.h"

#include "common/languageroutines/Languageroutines.h"
#include "platform/screen/ScreenGrabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace screencap {
namespace {

// How long a grab waits at most for the screen under our windows to be drawn again, and how
// often it looks: the area counts as drawn once it stayed the same over SettledLooks looks.
constexpr int MostWaitMs = 400;
constexpr int LookEveryMs = 30;
constexpr int SettledLooks = 2;

// Notes where the program's own windows were when they left the screen.
class OwnWindowWatch : public QObject {
public:
    QRegion uncovered;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow()) {
                const QRect area = widget->frameGeometry();
                const qreal ratio = widget->devicePixelRatioF();
                uncovered += QRect(area.topLeft() * ratio, area.size() * ratio);
            }
        }
        return false;
    }
};

OwnWindowWatch *ownWindows() {
    static OwnWindowWatch *watch = nullptr;
    if (!watch && QCoreApplication::instance()) {
        watch = new OwnWindowWatch;
        watch->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
    return watch;
}

// Waits until the X server has carried out every request of Qt's own connection (the unmaps
// of hidden windows among them); false when Qt draws on no X server.
bool syncWithQtsServer() {
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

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

void watchOwnWindows() {
    ownWindows();
}

void letOwnWindowsClear() {
    QCoreApplication::processEvents();
    OwnWindowWatch *watch = ownWindows();
    if (!watch || watch->uncovered.isEmpty()) return;
    const QRect area = watch->uncovered.boundingRect();
    watch->uncovered = QRegion();
    if (!syncWithQtsServer()) return;
    screen::ScreenGrabber *desktop = GetDesktopDC();
    if (!desktop) return;
    // Windows under ours, other programs' too, draw themselves again when they see the area
    // exposed; it is taken as drawn once it stops changing (a moving picture never does: the
    // wait then ends at its bound).
    QElapsedTimer waited;
    waited.start();
    QImage last = desktop->grab(area);
    int sameLooks = 0;
    while (sameLooks < SettledLooks && waited.elapsed() < MostWaitMs) {
        QThread::msleep(LookEveryMs);
        QCoreApplication::processEvents();
        QImage now = desktop->grab(area);
        sameLooks = !now.isNull() && now == last ? sameLooks + 1 : 0;
        last = std::move(now);
    }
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
