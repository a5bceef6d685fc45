/*
 * Creates capture windows and answers questions about them by handle. Each query resolves the
 * handle to a CaptureWindow and, when it belongs to none, gives a neutral answer (false, a null
 * image, a fixed text) or does nothing.
 */
#include "platform/capture/CaptureApi.h"

#include "platform/capture/CaptureWindow.h"

namespace capture {
namespace {

CaptureWindow *captureWindowOf(win::HWND window) {
    return qobject_cast<CaptureWindow *>(win::widgetOf(window));
}

} // namespace

win::HWND capCreateCaptureWindowA(const char *windowName, std::uint32_t style, int x, int y,
                                  int width, int height, win::HWND parent, int /*id*/) {
    QWidget *parentWidget = nullptr;
    if (parent != 0) {
        parentWidget = win::widgetOf(parent);
        // A parent handle that leads to no widget fails the call; going on with null would make a
        // top-level window instead.
        if (!parentWidget) return 0;
    }
    // A parent deletes this window with itself; without one the caller has just the handle.
    auto *window = new CaptureWindow(parentWidget);
    window->setWindowTitle(windowName ? QString::fromLocal8Bit(windowName) : QString());
    window->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    if (style & WS_VISIBLE) window->show();
    return window->handle();
}

bool capCaptureEnded(win::HWND window) {
    CaptureWindow *capture = captureWindowOf(window);
    return capture && capture->takeCaptureEnded();
}

QString capLastError(win::HWND window) {
    CaptureWindow *capture = captureWindowOf(window);
    return capture ? capture->lastError() : QStringLiteral("There is no such capture window");
}

QImage capCurrentFrame(win::HWND window) {
    CaptureWindow *capture = captureWindowOf(window);
    return capture ? capture->currentPicture() : QImage();
}

void capSetEditCopyTarget(win::HWND window, clipboard::Target target) {
    if (CaptureWindow *capture = captureWindowOf(window)) capture->setEditCopyTarget(target);
}

} // namespace capture
