/*
 * Keeps a process-wide table from integer handles to Qt widgets and their window procedures, and
 * serves Win32-style calls from it. Handles enter through registerWindow and are looked up by
 * recordOf, so one whose widget is gone behaves as no window. SendMessage runs the stored
 * procedure, which SetWindowLongA can swap. The default, DefWindowProc, turns a caption press into
 * a window drag, by the platform where it can and by MouseMover otherwise.
 */
#include "platform/win/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>
#include <unordered_map>

namespace win {
namespace {

struct WindowRecord {
    QPointer<QWidget> widget;
    WNDPROC proc;
};

std::unordered_map<HWND, WindowRecord> &windows() {
    static std::unordered_map<HWND, WindowRecord> table;
    return table;
}

HWND nextHandle() {
    // Steps by 4 before returning, so the first handle is 0x104 and 0 stays free to mean no
    // window.
    static HWND next = 0x100;
    next += 4;
    return next;
}

const char *HandleProperty = "morvanel.hwnd";

WindowRecord *recordOf(HWND window) {
    auto found = windows().find(window);
    // The QPointer empties when the widget is deleted, so an entry that outlives its widget counts
    // as no window.
    if (found == windows().end() || !found->second.widget) return nullptr;
    return &found->second;
}

// Moves a window with the mouse until the left button is released: what the system does
// after a caption click, for windows the platform cannot move by itself (child windows,
// offscreen sessions).
class MouseMover : public QObject {
public:
    explicit MouseMover(QWidget *target)
        : target_(target)
        , grabOffset_(QCursor::pos() - target->pos()) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (!target_) {
            deleteLater();
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            target_->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() -
                          grabOffset_);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // The release still goes on to its receiver; deletion waits for the event loop because
            // this filter is running.
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> target_;
    // Screen cursor less parent-relative position, so a still parent's origin cancels out: cursor
    // x 500 and position 50 give 450, and cursor 510 then moves the target to 60.
    QPoint grabOffset_;
};

QWidget *movableWindowOf(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (w->isWindow() || w->inherits("QMdiSubWindow")) return w;
    return widget;
}

void startCaptionDrag(QWidget *widget) {
    QWidget *target = movableWindowOf(widget);
    // The system move needs a native window handle; without one, or when startSystemMove refuses,
    // MouseMover takes over and later deletes itself.
    if (target->isWindow() && target->windowHandle() && target->windowHandle()->startSystemMove())
        return;
    new MouseMover(target);
}

} // namespace

// Registering again keeps the handle and changes the procedure only if one is given, so handleOf,
// which passes null, leaves a replaced procedure in place.
HWND registerWindow(QWidget *widget, WNDPROC proc) {
    if (!widget) return 0;
    const HWND existing = widget->property(HandleProperty).toInt();
    if (WindowRecord *record = recordOf(existing)) { // no window has handle 0
        if (proc) record->proc = proc;
        return existing;
    }
    const HWND handle = nextHandle();
    windows()[handle] = {widget, proc ? proc : &DefWindowProc};
    widget->setProperty(HandleProperty, handle);
    QObject::connect(widget, &QObject::destroyed, [handle] { windows().erase(handle); });
    return handle;
}

HWND handleOf(QWidget *widget) {
    return registerWindow(widget, nullptr);
}

QWidget *widgetOf(HWND window) {
    WindowRecord *record = recordOf(window);
    return record ? record->widget.data() : nullptr;
}

bool IsWindow(HWND window) {
    return recordOf(window) != nullptr;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord *record = recordOf(window);
    if (!record) return 0;
    return record->proc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The hit-test code travels in wParam, as Win32 sends it; lParam is accepted as well.
    if (message == WM_NCLBUTTONDOWN &&
        (wParam == static_cast<WPARAM>(HTCAPTION) || lParam == HTCAPTION)) {
        if (QWidget *widget = widgetOf(window)) startCaptionDrag(widget);
    }
    return 0;
}

std::intptr_t procAddress(WNDPROC proc) {
    return reinterpret_cast<std::intptr_t>(proc);
}

std::intptr_t SetWindowLongA(HWND window, int index, std::intptr_t value) {
    WindowRecord *record = recordOf(window);
    // Refusing 0 keeps the stored procedure callable; SendMessage calls it without a check.
    if (!record || index != GWL_WNDPROC || value == 0) return 0;
    const std::intptr_t previous = procAddress(record->proc);
    record->proc = reinterpret_cast<WNDPROC>(value);
    return previous;
}

std::intptr_t GetWindowLongA(HWND window, int index) {
    WindowRecord *record = recordOf(window);
    if (!record || index != GWL_WNDPROC) return 0;
    return procAddress(record->proc);
}

LRESULT CallWindowProcA(std::intptr_t proc, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    if (proc == 0) return 0;
    return reinterpret_cast<WNDPROC>(proc)(window, message, wParam, lParam);
}

namespace {

void setStaysOnTop(QWidget *widget, bool onTop) {
    if (widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool visible = widget->isVisible();
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; bring it back as it was, without activating it.
    if (visible) {
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->show();
    }
}

void applyZOrder(QWidget *widget, HWND insertAfter) {
    if (insertAfter == HWND_TOP)
        widget->raise();
    else if (insertAfter == HWND_TOPMOST)
        setStaysOnTop(widget, true);
    else if (insertAfter == HWND_NOTOPMOST)
        setStaysOnTop(widget, false);
}

} // namespace

// Each step runs unless its flag excludes it: flags 0x0003 with HWND_TOPMOST changes only the
// stays-on-top state. An insertAfter that is an ordinary window's handle leaves the order alone,
// and hiding wins when both show and hide are set.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    QWidget *widget = widgetOf(window);
    if (!widget) return false;
    if (!(flags & SWP_NOMOVE)) widget->move(x, y);
    if (!(flags & SWP_NOSIZE)) widget->resize(cx, cy);
    if (!(flags & SWP_NOZORDER)) applyZOrder(widget, insertAfter);
    if (flags & SWP_SHOWWINDOW) widget->show();
    if (flags & SWP_HIDEWINDOW) widget->hide();
    return true;
}

bool DestroyWindow(HWND window) {
    QWidget *widget = widgetOf(window);
    if (!widget) return false;
    // The procedure runs while the handle still resolves to the widget. The entry goes before the
    // delete, so the handle is already no window during destruction, and the erase on destroyed
    // then finds nothing.
    SendMessage(window, WM_DESTROY, 0, 0);
    windows().erase(window);
    delete widget;
    return true;
}

} // namespace win
