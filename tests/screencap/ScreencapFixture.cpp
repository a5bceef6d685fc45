/*
 * Runs each test against an X server painted with a known picture, then judges captured pictures
 * by that same picture. SetUp starts the server through useDesktop, which a test may call again
 * for another size or depth. The test itself calls loadProgram, and TearDown closes the setup
 * window before the server goes.
 */
#include "tests/screencap/ScreencapFixture.h"

#include "platform/ui/DialogSeam.h"
#include "screencap/MasterModule.h"
#include "screencap/SetupForm.h"
#include "screencap/WindowsAPI.h"

#include <QCoreApplication>

void ScreencapFixture::SetUp() {
    ui::DialogSeam::clear();
    // A settings store of the test's own, empty at first.
    qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    useDesktop(Width, Height);
}

void ScreencapFixture::TearDown() {
    if (screencap::SetupForm::loaded()) {
        if (screencap::Recorder.Recording) screencap::StopRecording();
        screencap::SetupForm::instance().exitProgram();
    }
    // No event loop need run between tests, so objects given to deleteLater are destroyed here,
    // while the display still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    screencap::forgetDesktop();
    display.reset();
    desktop.reset();
    ui::DialogSeam::clear();
    testing_support::isolateSettings();
}

// A failed ASSERT leaves only this function: the caller goes on, with display still null. On a
// restart the new server is up before the assignment ends the old one.
void ScreencapFixture::useDesktop(int width, int height, int depth) {
    screencap::forgetDesktop();
    display.reset();
    desktop = std::make_unique<XvfbDisplay>(width, height, depth);
    ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
    ASSERT_TRUE(screen_pattern::paint(desktop->name(), screen_pattern::quadrants(width, height)));
    display = std::make_unique<DisplaySetting>(desktop->name());
}

void ScreencapFixture::loadProgram() {
    // Recorder outlives a test, so it is reset before the defaults and settings are applied.
    screencap::Recorder = screencap::RecorderState{};
    screencap::SetTitleAndDefaults();
    screencap::ReadSettings(folder.path());
    screencap::LoadSetupForm();
}

bool ScreencapFixture::showsQuadrants(const QImage &picture, int depth) {
    const int w = picture.width(), h = picture.height();
    // Away from the seams, where a scaled picture blends neighbours.
    const int mx = std::max(1, w / 10), my = std::max(1, h / 10);
    // At 320 x 200 the margins are 32 and 20, so the top-left check covers (32, 20) to (127, 79).
    const auto inner = [&](int left, int top, int right, int bottom) {
        return QRect(QPoint(left + mx, top + my), QPoint(right - mx, bottom - my));
    };
    // Only the colours are used, so any size would do; their order is top-left, top-right,
    // bottom-left, bottom-right.
    const auto fills = screen_pattern::quadrants(2, 2);
    return screen_pattern::areaIs(picture, inner(0, 0, w / 2 - 1, h / 2 - 1),
                                  screen_pattern::shownColour(fills[0].colour, depth)) &&
           screen_pattern::areaIs(picture, inner(w / 2, 0, w - 1, h / 2 - 1),
                                  screen_pattern::shownColour(fills[1].colour, depth)) &&
           screen_pattern::areaIs(picture, inner(0, h / 2, w / 2 - 1, h - 1),
                                  screen_pattern::shownColour(fills[2].colour, depth)) &&
           screen_pattern::areaIs(picture, inner(w / 2, h / 2, w - 1, h - 1),
                                  screen_pattern::shownColour(fills[3].colour, depth));
}

QString ScreencapFixture::lastBoxText() {
    const auto shown = ui::DialogSeam::lastShown();
    return shown ? shown->text : QString();
}
