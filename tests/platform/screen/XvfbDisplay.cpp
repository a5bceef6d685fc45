/*
 * Starts a private Xvfb process, learns through a pipe which display number it chose, and paints
 * rectangles on its root window over a short-lived XCB connection. The constructor does the whole
 * start and blocks until the number arrives or the start fails. It fills in name_ as its last
 * step, so a non-empty name_ marks the display as usable, and paint() refuses to work without it.
 * A separate scope guard changes DISPLAY and restores it afterwards.
 */
#include "tests/platform/screen/XvfbDisplay.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

constexpr int StartTimeoutMs = 15000;

// Collects text until a line break arrives, since one read may return part of the number: "1" and
// then "2\n" give "12". Without the line break (timeout, end of file or read error) the result is
// empty, so a half-read number is not used.
QString readDisplayNumber(int fd) {
    QByteArray text;
    pollfd wait{fd, POLLIN, 0};
    while (!text.contains('\n') && poll(&wait, 1, StartTimeoutMs) > 0) {
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, got);
    }
    return text.contains('\n') ? QString::fromLatin1(text.trimmed()) : QString();
}

} // namespace

XvfbDisplay::XvfbDisplay(int width, int height, int depth) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        errorText_ = QStringLiteral("no pipe for -displayfd");
        return;
    }
    fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC); // only the write end goes to the server
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments(
        {QStringLiteral("-displayfd"), QString::number(pipeEnds[1]), QStringLiteral("-screen"),
         QStringLiteral("0"), QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start();
    const bool started = server_.waitForStarted();
    // The server holds its own copy of the write end. With this one closed, a server that dies
    // early gives end of file on the pipe, and the read does not sit out the timeout.
    close(pipeEnds[1]);
    const QString number = started ? readDisplayNumber(pipeEnds[0]) : QString();
    close(pipeEnds[0]);
    if (number.isEmpty()) {
        errorText_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
        return;
    }
    name_ = QLatin1Char(':') + number;
}

XvfbDisplay::~XvfbDisplay() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) server_.kill();
    server_.waitForFinished(5000);
}

bool XvfbDisplay::paint(const std::vector<Fill> &fills) const {
    if (!isRunning()) return false;
    xcb_connection_t *connection = xcb_connect(name_.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, screen->root, 0, nullptr);
    for (const Fill &fill : fills) {
        // Cuts off the alpha byte: opaque red 0xFFFF0000 becomes pixel 0xFF0000.
        const std::uint32_t pixel = fill.colour.rgb() & 0xFFFFFFu;
        xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t rectangle{static_cast<std::int16_t>(fill.area.x()),
                                        static_cast<std::int16_t>(fill.area.y()),
                                        static_cast<std::uint16_t>(fill.area.width()),
                                        static_cast<std::uint16_t>(fill.area.height())};
        xcb_poly_fill_rectangle(connection, screen->root, gc, 1, &rectangle);
    }
    xcb_free_gc(connection, gc);
    // A round trip: everything sent before it has been drawn when the answer comes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

// wasSet_ keeps an unset DISPLAY apart from an empty one, because qgetenv gives an empty array for
// both.
DisplaySetting::DisplaySetting(const QString &display)
    : saved_(qgetenv("DISPLAY"))
    , wasSet_(qEnvironmentVariableIsSet("DISPLAY")) {
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display.toLocal8Bit());
}

DisplaySetting::~DisplaySetting() {
    if (wasSet_)
        qputenv("DISPLAY", saved_);
    else
        qunsetenv("DISPLAY");
}
