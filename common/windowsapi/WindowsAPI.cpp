#include "common/windowsapi/WindowsAPI.h"

#include "platform/basic/Twips.h"
#include "platform/settings/SettingsStore.h"
#include "platform/shell/FolderChooser.h"
#include "platform/shell/Folders.h"
#include "platform/shell/Programs.h"
#include "platform/ui/MousePointer.h"
#include "platform/win/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QStyle>
#include <QWidget>

namespace windowsapi {
namespace {

const QString EncodeSettingsApp = QStringLiteral("MORVANEL");
const QString EncodeSettingsSection = QStringLiteral("EncodeString");

// A stored value that is not a 16-bit whole number keeps the default: a typo in the store
// must not change every encoding silently.
int storedInt16(const QString &key, int defaultValue) {
    bool ok = false;
    const short value =
        settings::getSetting(EncodeSettingsApp, EncodeSettingsSection, key).trimmed().toShort(&ok);
    return ok ? value : defaultValue;
}

// The ANSI code of a character; characters outside Latin-1 become "?", as the conversion to
// the ANSI code page does.
int ansiCode(QChar c) {
    return c.unicode() <= 0xFF ? c.unicode() : '?';
}

void letPendingEventsRun() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

int encodeShift() {
    return storedInt16(QStringLiteral("Shift"), DefaultEncodeShift);
}
int encodeWrap() {
    return storedInt16(QStringLiteral("Wrap"), DefaultEncodeWrap);
}

QString EncodeString(int mode, const QString &text) {
    if (mode != 1 && mode != 2) return {};
    const int shift = mode == 2 ? encodeShift() : 0;
    const int wrap = mode == 2 ? encodeWrap() : 0;
    QString encoded;
    for (QChar c : text) {
        const int code = ansiCode(c);
        if (mode == 1) {
            encoded += QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
        } else {
            int moved = code + shift;
            if (moved > 255) moved -= wrap;
            if (moved < 0 || moved > 255) return {};
            encoded += QChar(moved);
        }
        letPendingEventsRun();
    }
    return encoded;
}

namespace {

// What ShellExecute answers: above 32 started, 2 (file not found) when nothing could open it.
constexpr int ShellOpenStarted = 42;
constexpr int ShellOpenFailed = 2;

// A one-entry menu bar measured on this desktop's style and font.
int menuBarHeight() {
    QMenuBar bar;
    bar.addMenu(QStringLiteral("&File"));
    return bar.sizeHint().height();
}

// The pixel sizes of the metrics on this desktop's style.
int metricPixels(int metricIndex) {
    QStyle *style = QApplication::style();
    switch (metricIndex) {
    case SM_CYCAPTION:
        return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CYMENU:
        return menuBarHeight();
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void DragForm(QWidget *form, DragCursor cursor) {
    if (!form) return;
    const int keptPointer = ui::mousePointer(form);
    if (cursor == DragCursor::SizeAll) {
        ui::setMousePointer(form, ui::vbSizeAll);
        letPendingEventsRun();
    }
    if (QWidget *grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    win::SendMessage(win::handleOf(form), win::WM_NCLBUTTONDOWN, win::HTCAPTION, 0);
    if (cursor == DragCursor::SizeAll) {
        ui::setMousePointer(form, keptPointer);
        letPendingEventsRun();
    }
}

int ShellOpen(const QString &target) {
    return shell::openDocument(target) ? ShellOpenStarted : ShellOpenFailed;
}

QString BrowseForFolder(QWidget *owner, const QString &title, BrowseStyle) {
    const QString chosen = shell::chooseFolder(owner, title);
    return chosen.isEmpty() ? QString() : shell::withTrailingSlash(chosen);
}

QString GetWindowsFolder() {
    return shell::withTrailingSlash(shell::windowsFolder());
}

double ScreenMetricTwips(int metricIndex) {
    return static_cast<double>(metricPixels(metricIndex)) * basic::TwipsPerPixel;
}

} // namespace windowsapi
