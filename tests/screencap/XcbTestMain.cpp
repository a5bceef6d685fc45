// The main of the tests that run the screen capture utility on a real X display: a private
// Xvfb showing the four quadrants as windows of their own (drawn again by the server whenever
// a box over them goes) is started before the application object so that Qt itself runs on it
// (the xcb platform: a real clipboard, a real notification area).
#include "tests/platform/screen/XvfbDisplay.h"
#include "tests/screencap/ScreenPattern.h"
#include "tests/screencap/XcbDesktop.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
XvfbDisplay *runningDesktop = nullptr;
}

QString xcbDesktopName() {
    return runningDesktop ? runningDesktop->name() : QString();
}

int main(int argc, char **argv) {
    testing_support::isolateSettings();
    XvfbDisplay desktop(XcbDesktopWidth, XcbDesktopHeight);
    if (!desktop.isRunning() ||
        !screen_pattern::showWindows(
            desktop.name(), screen_pattern::quadrants(XcbDesktopWidth, XcbDesktopHeight))) {
        fprintf(stderr, "no private X server: %s\n", qPrintable(desktop.errorText()));
        return 1;
    }
    runningDesktop = &desktop;
    qputenv("DISPLAY", desktop.name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    runningDesktop = nullptr;
    return result;
}
