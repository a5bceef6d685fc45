/*
 * Builds a capture window inside a hidden parent widget, connects it to the first driver and gives
 * the tests short ways to send it messages. Status callbacks land in one process-wide list, which
 * the constructor empties, so only one window at a time can be observed. Tests change parameters
 * through setUp and wait on that list through ended.
 */
#include "CaptureFixture.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace capture_fixture {

using namespace capture;

namespace {

// Two test cards and no sound, whatever cameras and microphones this machine has.
const bool driversChosen = [] {
    // Runs while the namespace's constants are initialised, before any test body, so even the
    // first window sees these values.
    qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard,testcard:Second Card");
    qputenv("MORVANEL_CAPTURE_AUDIO", "none");
    return true;
}();

} // namespace

std::vector<StatusReport> &reports() {
    static std::vector<StatusReport> seen;
    return seen;
}

win::LRESULT collectStatus(win::HWND, int statusId, const char *text) {
    // A std::string cannot be built from a null pointer, so a report without text is stored as an
    // empty one.
    reports().push_back({statusId, text ? text : ""});
    return -1;
}

ConnectedWindow::ConnectedWindow()
    : parent_(std::make_unique<QWidget>()) {
    reports().clear();
    parent_->resize(400, 300);
    handle_ = capCreateCaptureWindowA("VIDEO WINDOW", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120,
                                      win::handleOf(parent_.get()), 0);
    EXPECT_NE(handle_, 0);
    // Registered before connecting, so that reports sent during the connection are collected too.
    send(WM_CAP_SET_CALLBACK_STATUSA, 0, reinterpret_cast<win::LPARAM>(&collectStatus));
    EXPECT_EQ(send(WM_CAP_DRIVER_CONNECT, 0), 1) << capLastError(handle_).toStdString();
}

ConnectedWindow::~ConnectedWindow() {
    win::DestroyWindow(handle_);
}

win::LRESULT ConnectedWindow::send(win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam) const {
    return win::SendMessage(handle_, message, wParam, lParam);
}

win::LRESULT ConnectedWindow::sendText(win::UINT message, const QString &text) const {
    // Kept in a local because the message carries only a pointer, which must stay valid until send
    // returns.
    const QByteArray ansi = text.toLocal8Bit();
    return send(message, 0, reinterpret_cast<win::LPARAM>(ansi.constData()));
}

CAPSTATUS ConnectedWindow::status() const {
    CAPSTATUS status;
    EXPECT_EQ(send(WM_CAP_GET_STATUS, status), 1);
    return status;
}

void ConnectedWindow::setUp(double framesPerSecond, unsigned timeLimitSeconds, bool yield) const {
    CAPTUREPARMS parms;
    ASSERT_EQ(send(WM_CAP_GET_SEQUENCE_SETUP, parms), 1);
    // Frames per second become microseconds per frame: 10 gives 100000 and 29.97 gives 33367. A
    // rate of 0 is passed on as 0 instead of dividing by it.
    parms.dwRequestMicroSecPerFrame =
        framesPerSecond > 0 ? static_cast<DWORD>(std::lround(1e6 / framesPerSecond)) : 0;
    parms.fLimitEnabled = 1;
    parms.wTimeLimit = timeLimitSeconds;
    parms.fYield = yield ? 1 : 0;
    ASSERT_EQ(send(WM_CAP_SET_SEQUENCE_SETUP, parms), 1);
}

bool ConnectedWindow::ended() const {
    // Handles events while it waits. It looks through every report since the window was built, so
    // a second capture in the same window would find the first one's end.
    return QTest::qWaitFor(
        [] {
            for (const StatusReport &report : reports())
                if (report.id == IDS_CAP_END) return true;
            return false;
        },
        30000);
}

} // namespace capture_fixture
