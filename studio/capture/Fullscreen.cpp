#include "studio/capture/Fullscreen.h"

#include "common/msvideo/MSVIDEO.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/Twips.h"
#include "platform/win/Window.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"

#include <QKeyEvent>
#include <QScreen>

namespace studio {
namespace {

using namespace msvideo;

// The screen and form sizes go through twips and back, as whole pixels rounded half to even.
int pixelsOf(double pixels) {
    return basic::toInt32(pixels);
}

QSize screenPixels(const QWidget *form) {
    const QScreen *screen = form->screen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

} // namespace

VideoPlacement FullscreenVideoPlacement(WindowScaling scaling, QSize screen, QSize image,
                                        QSize form) {
    if (scaling == WindowScaling::AlreadyScales)
        return {pixelsOf((screen.width() - image.width()) / 2.0),
                pixelsOf((screen.height() - image.height()) / 2.0), image.width(), image.height(),
                false};
    return {0, 0, form.width(), form.height(), true};
}

Fullscreen::Fullscreen()
    : mira(new QLabel(this))
    , Keyy(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("FullScreen"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setWindowState(Qt::WindowFullScreen);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The key box only catches the keyboard: it sits out of sight in a corner.
    Keyy->setGeometry(0, 0, 1, 1);
    Keyy->installEventFilter(this);
    Keyy->setFocus();
}

void Fullscreen::Form_Load() {
    mira->setScaledContents(true);
    mira->setPixmap(VideoScreen::instance().mira->pixmap());
    const QSize screen = screenPixels(this);
    mira->setGeometry(0, 0, screen.width(), screen.height());
    setGeometry(0, 0, screen.width(), screen.height());
}

void Fullscreen::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void Fullscreen::Form_Activate() {
    StartFullscreenVideo();
}

void Fullscreen::StartFullscreenVideo() {
    // Coming back to the view replaces its capture window: one connection to the driver.
    releaseCaptureWindow();
    captureWindow_ = CapCreateWindow(win::handleOf(this));
    Globals.CaptureWindowHandle = captureWindow_;
    if (!CapDriverConnect(captureWindow_, Globals.LastDeviceIndex)) {
        releaseCaptureWindow();
        return;
    }
    CAPDRIVERCAPS caps;
    CapDriverGetCaps(captureWindow_, caps);
    CapPreview(captureWindow_,
               static_cast<std::int16_t>(Master::instance().previewrate->ListIndex() + 1));
    CapGetStatus(captureWindow_, Globals.CaptureStatus);
    placeCaptureWindow();
    if (Tag == QLatin1String("OVERLAY")) CapOverlay(captureWindow_);
}

void Fullscreen::placeCaptureWindow() {
    const CAPSTATUS &status = Globals.CaptureStatus;
    const WindowScaling scaling =
        status.fScale != 0 ? WindowScaling::AlreadyScales : WindowScaling::DoesNotScale;
    const QSize image(static_cast<int>(status.uiImageWidth),
                      static_cast<int>(status.uiImageHeight));
    const VideoPlacement place =
        FullscreenVideoPlacement(scaling, screenPixels(this), image, size());
    if (place.switchScalingOn) CapPreviewScale(captureWindow_, true);
    CapSetWindowPos(captureWindow_, place.y, place.x, place.height, place.width);
    // A window that scales already ends at the image size of the last status, where it is.
    if (!place.switchScalingOn) CapSetWindowPos(captureWindow_, 0, 0, 0, 0);
}

void Fullscreen::releaseCaptureWindow() {
    if (captureWindow_ == 0) return;
    CapDriverDisconnect(captureWindow_);
    captureWindow_ = 0;
}

void Fullscreen::keyPressEvent(QKeyEvent *) {
    close();
}

bool Fullscreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Keyy && event->type() == QEvent::KeyPress) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Every way the view closes (a key, the window manager, the end of the session) lets the
// driver go before the main window takes it back.
void Fullscreen::done(int result) {
    releaseCaptureWindow();
    forgetDefaultInstance();
    QDialog::done(result);
}

} // namespace studio
