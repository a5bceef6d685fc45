/*
 * Draws known colour patterns on an X display, reshapes its screen and monitors through RandR, and
 * checks captured images against the expected colours. The functions that take a display name each
 * open their own connection and close it on return, so they share nothing in the process and work
 * together through what the server keeps. The fill lists feed either direct drawing on the root
 * window or windows that stay after the call. The colour functions need no display: one predicts
 * what a shallow screen can show, the other compares a picture with it.
 */
#include "tests/screencap/ScreenPattern.h"

#include <bit>
#include <cstdlib>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace screen_pattern {
namespace {

// Owns one server connection for the length of a scope, so every early return disconnects. Don't
// copy it, because both copies would disconnect the same pointer. xcb_connect returns an object
// even on failure, so ok() must be checked before anything else is used.
struct Connection {
    explicit Connection(const QString &display)
        : connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~Connection() { xcb_disconnect(connection); }
    bool ok() const { return !xcb_connection_has_error(connection); }
    // Takes the first screen of the setup data, whatever screen number the display name holds. The
    // pointer belongs to the connection and dies with it.
    xcb_screen_t *screen() const {
        return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    // Requests are only queued until flushed. Asking for any reply flushes them, and since the
    // server works through a connection in order, the reply shows that all earlier requests were
    // processed.
    void sync() const {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_connection_t *connection;
};

const xcb_visualtype_t *rootVisual(const xcb_screen_t *screen) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    return nullptr;
}

// Scales an 8-bit channel to the width of its mask and moves it into place. With mask 0xF800 the
// shift is 11 and the maximum 31, so 128 gives 3968 / 255 = 15, then 0x7800. The mask must be
// non-zero and its bits contiguous.
std::uint32_t packed(int value, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint32_t maximum = mask >> shift;
    return (static_cast<std::uint32_t>(value) * maximum / 255u) << shift;
}

} // namespace

// The right and bottom parts take the remainder of odd sizes, so no gap is left: 5 by 3 gives w =
// 2 and h = 1, with a right column 3 wide and a bottom row 2 high.
std::vector<Fill> quadrants(int width, int height) {
    const int w = width / 2, h = height / 2;
    return {{QRect(0, 0, w, h), QColor(255, 0, 0)},
            {QRect(w, 0, width - w, h), QColor(0, 255, 0)},
            {QRect(0, h, w, height - h), QColor(0, 0, 255)},
            {QRect(w, h, width - w, height - h), QColor(255, 255, 0)}};
}

bool paint(const QString &display, const std::vector<Fill> &fills) {
    Connection x(display);
    if (!x.ok()) return false;
    const xcb_screen_t *screen = x.screen();
    const xcb_visualtype_t *visual = rootVisual(screen);
    if (!visual) return false;
    const xcb_gcontext_t gc = xcb_generate_id(x.connection);
    xcb_create_gc(x.connection, gc, screen->root, 0, nullptr);
    for (const Fill &fill : fills) {
        const std::uint32_t pixel = packed(fill.colour.red(), visual->red_mask) |
                                    packed(fill.colour.green(), visual->green_mask) |
                                    packed(fill.colour.blue(), visual->blue_mask);
        xcb_change_gc(x.connection, gc, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t rectangle{static_cast<std::int16_t>(fill.area.x()),
                                        static_cast<std::int16_t>(fill.area.y()),
                                        static_cast<std::uint16_t>(fill.area.width()),
                                        static_cast<std::uint16_t>(fill.area.height())};
        xcb_poly_fill_rectangle(x.connection, screen->root, gc, 1, &rectangle);
    }
    xcb_free_gc(x.connection, gc);
    // Without this round trip the function could return before the fills are on the screen.
    x.sync();
    return true;
}

bool showWindows(const QString &display, const std::vector<Fill> &fills) {
    Connection x(display);
    if (!x.ok()) return false;
    const xcb_screen_t *screen = x.screen();
    const xcb_visualtype_t *visual = rootVisual(screen);
    if (!visual) return false;
    for (const Fill &fill : fills) {
        // The values must follow the ascending bit order of the mask flags: background pixel
        // first, then override-redirect. The 1 keeps a window manager from moving or decorating
        // the window, and the server paints the background itself, so no drawing is needed.
        const std::uint32_t values[] = {packed(fill.colour.red(), visual->red_mask) |
                                            packed(fill.colour.green(), visual->green_mask) |
                                            packed(fill.colour.blue(), visual->blue_mask),
                                        1};
        const xcb_window_t window = xcb_generate_id(x.connection);
        xcb_create_window(
            x.connection, XCB_COPY_FROM_PARENT, window, screen->root,
            static_cast<std::int16_t>(fill.area.x()), static_cast<std::int16_t>(fill.area.y()),
            static_cast<std::uint16_t>(fill.area.width()),
            static_cast<std::uint16_t>(fill.area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(x.connection, window);
    }
    // The windows outlive this connection.
    xcb_set_close_down_mode(x.connection, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    x.sync();
    return true;
}

// Defines one monitor per rectangle, named by its index. An index outside the list, such as -1,
// marks none as primary. The first failure returns false and leaves the monitors already defined
// in place.
bool setMonitors(const QString &display, const std::vector<QRect> &monitors, int primaryIndex) {
    Connection x(display);
    if (!x.ok()) return false;
    const xcb_screen_t *screen = x.screen();
    // RandR expects a client to announce its version first; monitor requests came with 1.5.
    std::free(xcb_randr_query_version_reply(x.connection,
                                            xcb_randr_query_version(x.connection, 1, 5), nullptr));
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QByteArray name = "TEST-" + QByteArray::number(static_cast<int>(i));
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            x.connection,
            xcb_intern_atom(x.connection, 0, static_cast<std::uint16_t>(name.size()),
                            name.constData()),
            nullptr);
        if (!atom) return false;
        const QRect &area = monitors[i];
        xcb_randr_monitor_info_t info{};
        info.name = atom->atom;
        info.primary = static_cast<int>(i) == primaryIndex;
        info.x = static_cast<std::int16_t>(area.x());
        info.y = static_cast<std::int16_t>(area.y());
        info.width = static_cast<std::uint16_t>(area.width());
        info.height = static_cast<std::uint16_t>(area.height());
        info.width_in_millimeters = 100;
        info.height_in_millimeters = 100;
        std::free(atom);
        // The request goes out whole, as one piece: libxcb's own wrapper trips over the
        // variable part of the monitor record.
        struct {
            std::uint8_t major, minor;
            std::uint16_t length;
            std::uint32_t window;
            xcb_randr_monitor_info_t monitor;
        } request{};
        // An 8-byte header plus a 24-byte record with no outputs listed; padding would corrupt the
        // request on the wire.
        static_assert(sizeof request == 32);
        request.window = screen->root;
        request.monitor = info;
        // xcb_send_request may use the two entries before the vector it is given, so the data goes
        // in the third. It also fills in the opcode and length fields.
        iovec parts[3];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        xcb_protocol_request_t protocol{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        const xcb_void_cookie_t cookie{
            xcb_send_request(x.connection, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
        xcb_generic_error_t *error = xcb_request_check(x.connection, cookie);
        if (error) {
            std::free(error);
            return false;
        }
    }
    x.sync();
    return true;
}

// Works on the first CRTC and first output only. The order matters: switch off, resize, create the
// mode, attach it to the output, switch on. A failure midway does not restore the former mode.
bool resizeScreen(const QString &display, int width, int height) {
    Connection x(display);
    if (!x.ok()) return false;
    const xcb_window_t root = x.screen()->root;
    std::free(xcb_randr_query_version_reply(x.connection,
                                            xcb_randr_query_version(x.connection, 1, 5), nullptr));
    const auto resources = [&] {
        return xcb_randr_get_screen_resources_current_reply(
            x.connection, xcb_randr_get_screen_resources_current(x.connection, root), nullptr);
    };
    xcb_randr_get_screen_resources_current_reply_t *before = resources();
    if (!before || before->num_crtcs < 1 || before->num_outputs < 1) {
        std::free(before);
        return false;
    }
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(before)[0];
    xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(before)[0];
    // The output is switched off while the screen changes under it.
    std::free(xcb_randr_set_crtc_config_reply(
        x.connection,
        xcb_randr_set_crtc_config(x.connection, crtc, XCB_CURRENT_TIME, before->config_timestamp, 0,
                                  0, XCB_NONE, XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
        nullptr));
    std::free(before);
    const auto w = static_cast<std::uint16_t>(width), h = static_cast<std::uint16_t>(height);
    if (xcb_generic_error_t *error =
            xcb_request_check(x.connection, xcb_randr_set_screen_size_checked(x.connection, root, w,
                                                                              h, w / 4u, h / 4u))) {
        std::free(error);
        return false;
    }
    // Mode names must be unique on the server, so the size alone would clash when asked for twice.
    const QByteArray name = QByteArray::number(width) + 'x' + QByteArray::number(height) + "-" +
                            QByteArray::number(static_cast<qint64>(std::rand()));
    xcb_randr_mode_info_t mode{};
    mode.width = w;
    mode.height = h;
    mode.htotal = w;
    mode.vtotal = h;
    // Totals equal the visible size, so 60 frames of 800 by 600 need 28,800,000 pixels a second.
    // The product is computed as int, which limits width times height to about 35.7 million.
    mode.dot_clock = static_cast<std::uint32_t>(width * height * 60);
    mode.name_len = static_cast<std::uint16_t>(name.size());
    xcb_randr_create_mode_reply_t *created = xcb_randr_create_mode_reply(
        x.connection,
        xcb_randr_create_mode(x.connection, root, mode, static_cast<std::uint32_t>(name.size()),
                              name.constData()),
        nullptr);
    if (!created) return false;
    const xcb_randr_mode_t newMode = created->mode;
    std::free(created);
    xcb_randr_add_output_mode(x.connection, output, newMode);
    // Fetched again because the server refuses a configuration carrying an outdated timestamp, and
    // the steps above may have changed it.
    xcb_randr_get_screen_resources_current_reply_t *after = resources();
    if (!after) return false;
    xcb_randr_set_crtc_config_reply_t *set = xcb_randr_set_crtc_config_reply(
        x.connection,
        xcb_randr_set_crtc_config(x.connection, crtc, XCB_CURRENT_TIME, after->config_timestamp, 0,
                                  0, newMode, XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
        nullptr);
    std::free(after);
    const bool shown = set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    std::free(set);
    x.sync();
    return shown;
}

// Repeats the truncation of packed() for 5-6-5 pixels, then widens back to 8 bits. Red 128 becomes
// 15 and returns as 123; green 128 becomes 31 and returns as 125. Values 0 and 255 survive
// unchanged.
QColor shownColour(const QColor &colour, int depth) {
    if (depth != 16) return colour;
    const auto widen = [](int value, int bits) {
        const int maximum = (1 << bits) - 1;
        return (value * maximum / 255) * 255 / maximum;
    };
    return QColor(widen(colour.red(), 5), widen(colour.green(), 6), widen(colour.blue(), 5));
}

// Tolerance applies to each channel separately, and alpha is ignored. QRect's bottom and right are
// inclusive, hence <=. An empty area yields true, and the area must lie inside the picture.
bool areaIs(const QImage &picture, const QRect &area, const QColor &colour, int tolerance) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = picture.pixelColor(x, y);
            if (std::abs(seen.red() - colour.red()) > tolerance ||
                std::abs(seen.green() - colour.green()) > tolerance ||
                std::abs(seen.blue() - colour.blue()) > tolerance)
                return false;
        }
    return true;
}

} // namespace screen_pattern
