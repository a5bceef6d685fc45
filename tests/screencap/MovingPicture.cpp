/*
 * Shows a window on an X display and repaints it in a new colour every 8 ms from a thread. The
 * constructor connects, maps the window and starts the thread last; the destructor stops and joins
 * it before it frees anything. The connection thus has one user at a time, and `stopping_` is the
 * only member written while both threads run.
 */
#include "tests/screencap/MovingPicture.h"

#include <chrono>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// A new colour this often: faster than any frame rate a recording takes.
constexpr auto ChangeEvery = std::chrono::milliseconds(8);

} // namespace

MovingPicture::MovingPicture(const QString &display, const QRect &area)
    : connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    , area_(area) {
    // xcb_connect returns an object even when it fails. isShown() then stays false, no thread
    // starts, and the destructor still disconnects.
    if (xcb_connection_has_error(connection_)) return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // The values must follow the order of the mask bits: background pixel, then override-redirect,
    // which keeps a window manager from moving or framing the window.
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    xcb_map_window(connection_, window_);
    // Waiting for a reply makes sure the server has handled the mapping; the reply is the caller's
    // to free.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    shown_ = true;
    painter_ = std::thread([this] { paintUntilStopped(); });
}

MovingPicture::~MovingPicture() {
    stopping_ = true;
    if (painter_.joinable()) painter_.join();
    if (shown_) {
        xcb_destroy_window(connection_, window_);
        xcb_free_gc(connection_, gc_);
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_disconnect(connection_);
}

void MovingPicture::paintUntilStopped() {
    const xcb_rectangle_t whole{0, 0, static_cast<std::uint16_t>(area_.width()),
                                static_cast<std::uint16_t>(area_.height())};
    for (std::uint32_t step = 0; !stopping_; ++step) {
        // Kept to 24 bits: step 1 gives 0A1B2C, and step 26 wraps round to 06C278.
        const std::uint32_t colour = (step * 0x0A1B2Cu) & 0xFFFFFFu;
        xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &colour);
        xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &whole);
        xcb_flush(connection_);
        std::this_thread::sleep_for(ChangeEvery);
    }
}
