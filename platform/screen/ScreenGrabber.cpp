/*
 * Opening connects to the X server, finds the screen and records its size, bits per pixel, colour
 * masks and row padding; the later steps read pixels by that record. A grab clips its area to the
 * recorded size, fetches the pixels through the shared segment or in a plain reply, and converts
 * them row by row into a QImage. A shared grab that yields no image drops the segment for good,
 * and the same call tries again by plain request. The recorded size is renewed only when the
 * primary monitor is asked for, so that call belongs before grabs that must follow a resized
 * screen. Failures come back as null images with a text kept in the grabber, while failures to
 * open leave theirs in one text shared by all grabbers.
 */
#include "platform/screen/ScreenGrabber.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace screen {
namespace {

// Kept outside any grabber, because a failed open() returns no object that could hold the text. A
// later successful open() clears it.
QString &lastOpenError() {
    static QString text;
    return text;
}

// Bits per pixel can differ from depth: a screen of depth 24 commonly stores 32 bits for each
// pixel. The server's format list gives the stored width, or null here when it has no entry for
// the depth.
const xcb_format_t *pixmapFormatOf(const xcb_setup_t *setup, int depth) {
    xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup);
    for (; formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data;
    return nullptr;
}

// The root window's visual is known only by its id, so each depth's visuals are searched for it.
// The result points into the connection's setup data: it is not freed and is valid only while the
// connection lives.
const xcb_visualtype_t *visualOf(const xcb_screen_t *screen) {
    xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen);
    for (; depths.rem; xcb_depth_next(&depths)) {
        xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
        for (; visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    }
    return nullptr;
}

QImage::Format qtFormatOf(PixelFormat format) {
    switch (format) {
    case PixelFormat::Rgb24:
        return QImage::Format_RGB888;
    case PixelFormat::Bgr24:
        return QImage::Format_BGR888;
    case PixelFormat::Rgb32:
        break;
    }
    return QImage::Format_RGB32;
}

// One colour of a pixel by its mask, widened to 8 bits.
struct Channel {
    // A 16-bit screen's red mask 0xF800 gives shift 11 and maximum 31, so pixel 0x8410 holds red
    // 16, widened to 16 * 255 / 31 = 131. A full 31 becomes exactly 255. An empty mask takes shift
    // 0 and maximum 1, which avoids a shift by 32 and a division by zero; its colour reads as 0.
    explicit Channel(std::uint32_t mask)
        : mask(mask)
        , shift(mask ? std::countr_zero(mask) : 0)
        , maximum(mask ? mask >> shift : 1) {}
    std::uint32_t operator()(std::uint32_t pixel) const {
        return ((pixel & mask) >> shift) * 255u / maximum;
    }
    // The order of these fields matters: they are initialised as declared, and maximum is computed
    // from shift.
    std::uint32_t mask;
    int shift;
    std::uint32_t maximum;
};

// The masks are compared as well as the width, since a 32-bit pixel may hold its colours
// elsewhere, as 10-bit channels do. Those screens take the masked route.
bool isPlainBgrx(const ScreenGrabber::PixelLayout &layout) {
    return layout.bitsPerPixel == 32 && layout.redMask == 0xFF0000 && layout.greenMask == 0xFF00 &&
           layout.blueMask == 0xFF;
}

// The common case, 32-bit pixels with blue in the lowest byte, in one pass per format.
void convertBgrxRow(const std::uint8_t *source, std::uint8_t *target, int width,
                    PixelFormat format) {
    const auto *pixels = reinterpret_cast<const std::uint32_t *>(source);
    switch (format) {
    case PixelFormat::Rgb32: {
        auto *out = reinterpret_cast<std::uint32_t *>(target);
        // The screen's top byte is undefined padding, while Format_RGB32 expects 0xFF there:
        // 0x00123456 becomes 0xFF123456.
        for (int x = 0; x < width; ++x)
            out[x] = pixels[x] | 0xFF000000u;
        break;
    }
    case PixelFormat::Bgr24:
        // Pixel 0x00123456 lies in memory as 56 34 12 00, so the first three bytes are already
        // blue, green, red and the fourth is skipped.
        for (int x = 0; x < width; ++x, target += 3, source += 4) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
        break;
    case PixelFormat::Rgb24:
        for (int x = 0; x < width; ++x, target += 3, source += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
        break;
    }
}

// Returns the raw pixel with its lowest byte first in memory, the only byte order open() accepts.
// The default case stands for 32 bits, as open() admits no width but 16, 24 and 32.
std::uint32_t pixelAt(const std::uint8_t *row, int x, int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 16: {
        // Copied rather than read through a cast pointer, so the row needs no particular
        // alignment.
        std::uint16_t value;
        std::memcpy(&value, row + x * 2, 2);
        return value;
    }
    case 24:
        // Put together from three bytes, because a 4-byte read of the last pixel could run past
        // the end of the row.
        return std::uint32_t(row[x * 3]) | std::uint32_t(row[x * 3 + 1]) << 8 |
               std::uint32_t(row[x * 3 + 2]) << 16;
    default: {
        std::uint32_t value;
        std::memcpy(&value, row + x * 4, 4);
        return value;
    }
    }
}

void convertMaskedRow(const std::uint8_t *source, std::uint8_t *target, int width,
                      const ScreenGrabber::PixelLayout &layout, PixelFormat format) {
    const Channel red(layout.redMask), green(layout.greenMask), blue(layout.blueMask);
    for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixelAt(source, x, layout.bitsPerPixel);
        const std::uint32_t r = red(pixel), g = green(pixel), b = blue(pixel);
        switch (format) {
        case PixelFormat::Rgb32:
            reinterpret_cast<std::uint32_t *>(target)[x] = 0xFF000000u | r << 16 | g << 8 | b;
            break;
        case PixelFormat::Bgr24:
            target[x * 3] = std::uint8_t(b);
            target[x * 3 + 1] = std::uint8_t(g);
            target[x * 3 + 2] = std::uint8_t(r);
            break;
        case PixelFormat::Rgb24:
            target[x * 3] = std::uint8_t(r);
            target[x * 3 + 1] = std::uint8_t(g);
            target[x * 3 + 2] = std::uint8_t(b);
            break;
        }
    }
}

// Z-pixmap rows of the screen's pixels as an image of the wanted format.
QImage imageFromPixels(const std::uint8_t *pixels, int width, int height, int stride,
                       const ScreenGrabber::PixelLayout &layout, PixelFormat format) {
    QImage image(width, height, qtFormatOf(format));
    // QImage comes back null when the size is invalid or memory runs out; the callers take that as
    // a failed grab.
    if (image.isNull()) return image;
    const bool plain = isPlainBgrx(layout);
    for (int y = 0; y < height; ++y) {
        // Widened before the multiplication, so the offset into a large picture is not limited to
        // the range of int. Source and target rows are located separately because their padding
        // may differ.
        const std::uint8_t *source = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        if (plain)
            convertBgrxRow(source, image.scanLine(y), width, format);
        else
            convertMaskedRow(source, image.scanLine(y), width, layout, format);
    }
    return image;
}

// Rounds a row up to the server's scanline padding, which is counted in bits. Five pixels of 24
// bits with a pad of 32 make 120 bits, rounded up to 128, so 16 bytes. A pad of zero is taken as
// 32 to avoid dividing by it.
int rowBytes(int width, const xcb_format_t &format) {
    const int pad = format.scanline_pad > 0 ? format.scanline_pad : 32;
    return ((width * format.bits_per_pixel + pad - 1) / pad) * pad / 8;
}

} // namespace

ScreenGrabber::~ScreenGrabber() {
    // Detached first, as the server can be told to let go of the segment only while the connection
    // exists.
    detachSharedMemory();
    if (connection_) xcb_disconnect(connection_);
}

QString ScreenGrabber::openError() {
    return lastOpenError();
}

std::unique_ptr<ScreenGrabber> ScreenGrabber::open(const QString &display, Transfer transfer) {
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    if (name.isEmpty()) {
        lastOpenError() =
            QStringLiteral("No X display is set: a desktop grab needs an X11 session");
        return nullptr;
    }
    std::unique_ptr<ScreenGrabber> grabber(new ScreenGrabber);
    int screenNumber = 0;
    // xcb_connect returns a connection object even on failure, and it must still be disconnected.
    // The grabber owns it from here, so every early return below releases it through the
    // destructor.
    grabber->connection_ = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(grabber->connection_)) {
        lastOpenError() = QStringLiteral("Cannot reach the X display %1: a desktop grab needs an "
                                         "X11 session")
                              .arg(QString::fromLocal8Bit(name));
        return nullptr;
    }
    const xcb_setup_t *setup = xcb_get_setup(grabber->connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The display name may pick a screen: ":0.1" sets screenNumber to 1, and the iterator moves on
    // once. Running out of screens leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        lastOpenError() = QStringLiteral("The X display has no screen %1").arg(screenNumber);
        return nullptr;
    }
    const xcb_screen_t *primary = screens.data;
    grabber->root_ = primary->root;
    grabber->size_ = QSize(primary->width_in_pixels, primary->height_in_pixels);
    grabber->depth_ = primary->root_depth;
    const xcb_format_t *pixmapFormat = pixmapFormatOf(setup, primary->root_depth);
    const xcb_visualtype_t *visual = visualOf(primary);
    const int bitsPerPixel = pixmapFormat ? pixmapFormat->bits_per_pixel : 0;
    // Colour masks describe a pixel directly only in a true-colour visual, and the converters read
    // the lowest byte first. A missing pixmap format counts as 0 bits and is refused here too,
    // which is why pixmapFormat can be used without a check below.
    if ((bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) || !visual ||
        visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        lastOpenError() = QStringLiteral("The X screen's depth of %1 bits cannot be grabbed; "
                                         "16, 24 or 32 bits of true colour are needed")
                              .arg(primary->root_depth);
        return nullptr;
    }
    grabber->layout_ = {bitsPerPixel, visual->red_mask, visual->green_mask, visual->blue_mask};
    grabber->scanlinePad_ = pixmapFormat->scanline_pad;
    // Must follow the layout and padding, from which stride() works out the segment's size.
    if (transfer == Transfer::Automatic) grabber->attachSharedMemory();
    lastOpenError().clear();
    return grabber;
}

// A segment for the whole screen; without one (a remote server, no extension) every grab
// goes by plain requests.
bool ScreenGrabber::attachSharedMemory() {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!extension || !extension->present) return false;
    // Sized for the full screen, so any clipped area fits and one segment serves all grabs.
    // followScreenSize() compares this figure with a new screen's need.
    shmBytes_ =
        static_cast<std::size_t>(stride(size_.width())) * static_cast<std::size_t>(size_.height());
    shmId_ = shmget(IPC_PRIVATE, shmBytes_, IPC_CREAT | 0600);
    if (shmId_ < 0) return false;
    // Attached read-only on this side: the server writes the pixels, and this process only reads
    // them.
    shmAddress_ = shmat(shmId_, nullptr, SHM_RDONLY);
    if (shmAddress_ == reinterpret_cast<void *>(-1)) {
        shmAddress_ = nullptr;
        shmctl(shmId_, IPC_RMID, nullptr);
        shmId_ = -1;
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    // Waits for the server's answer, since a server on another machine can offer the extension and
    // still be unable to attach this segment. The answer must also come before the removal mark
    // below, while the id can still be attached.
    xcb_generic_error_t *error = xcb_request_check(
        connection_,
        xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(shmId_), 0));
    // Marked for removal now, the segment goes away with the last detach, even after a crash.
    shmctl(shmId_, IPC_RMID, nullptr);
    // The segment is already marked for removal, so detaching our side is all that is left to
    // release it.
    if (error) {
        std::free(error);
        shmdt(shmAddress_);
        shmAddress_ = nullptr;
        shmId_ = -1;
        return false;
    }
    // Set only once both sides are attached: a nonzero value is what sharedMemory() and grabRaw()
    // take as leave to use the segment.
    shmSegment_ = segment;
    return true;
}

// Works on a grabber with no segment and may be called again, because each step tests its field
// and all are reset at the end. The flush sends the detach request now instead of leaving it in
// xcb's buffer.
void ScreenGrabber::detachSharedMemory() {
    if (shmSegment_ && connection_) {
        xcb_shm_detach(connection_, shmSegment_);
        xcb_flush(connection_);
    }
    if (shmAddress_) shmdt(shmAddress_);
    shmSegment_ = 0;
    shmAddress_ = nullptr;
    shmId_ = -1;
}

// Records the text and returns a null image, so a caller can report and leave in one statement.
QImage ScreenGrabber::fail(const QString &text) {
    errorText_ = text;
    return {};
}

QImage ScreenGrabber::grab(PixelFormat format) {
    return grab(QRect(QPoint(0, 0), size_), format);
}

QImage ScreenGrabber::grab(const QRect &area, PixelFormat format) {
    // A partly visible area is cut, not refused: on a 1920 pixel wide screen, 100 columns from x =
    // 1900 give an image 20 wide.
    const QRect part = area.intersected(QRect(QPoint(0, 0), size_));
    if (part.isEmpty()) return fail(QStringLiteral("The area lies outside the screen"));
    if (xcb_connection_has_error(connection_))
        return fail(QStringLiteral("The connection to the X display is lost"));
    return grabRaw(part, format);
}

QImage ScreenGrabber::grabRaw(const QRect &area, PixelFormat format) {
    QImage raw = shmSegment_ ? grabShared(area, format) : QImage();
    if (raw.isNull() && shmSegment_) detachSharedMemory(); // from now on by plain requests
    if (raw.isNull()) raw = grabPlain(area, format);
    // A refused shared grab has left its text behind; it is cleared when the plain request then
    // succeeds.
    if (!raw.isNull()) errorText_.clear();
    return raw;
}

QImage ScreenGrabber::grabScaled(const QRect &area, const QSize &target, PixelFormat format) {
    if (target.isEmpty()) return fail(QStringLiteral("The picture has no size"));
    // Clipped before the size test, so what is stretched to the target is the visible part alone.
    // An area off the screen gives an empty part, which grab() reports.
    const QRect part = area.intersected(QRect(QPoint(0, 0), size_));
    if (part.size() == target) return grab(part, format);
    // Scaled at 32 bits, where Qt's smooth scaling works without a conversion of its own.
    const QImage whole = grab(part, PixelFormat::Rgb32);
    if (whole.isNull()) return whole;
    const QImage scaled = whole.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return format == PixelFormat::Rgb32 ? scaled : scaled.convertToFormat(qtFormatOf(format));
}

// The screen's size as the server has it now: a display settings tool may have changed it
// since the grabber opened. A larger screen gets a shared segment that holds it.
void ScreenGrabber::followScreenSize() {
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr);
    if (!geometry) return;
    const QSize now(geometry->width, geometry->height);
    std::free(geometry);
    if (now == size_) return;
    size_ = now;
    const std::size_t bytes =
        static_cast<std::size_t>(stride(size_.width())) * static_cast<std::size_t>(size_.height());
    // A smaller screen keeps its segment. Going from 1920x1080 to 2560x1440 at 32 bits raises the
    // need from 8294400 to 14745600 bytes, so the old segment is let go first and a new one made.
    // If that fails, grabs go on by plain requests.
    if (shmSegment_ && bytes > shmBytes_) {
        detachSharedMemory();
        attachSharedMemory();
    }
}

QRect ScreenGrabber::primaryMonitor() {
    followScreenSize();
    const QRect whole(QPoint(0, 0), size_);
    // This data belongs to the connection and must not be freed, unlike the replies.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection_, &xcb_randr_id);
    if (!randr || !randr->present) return whole;
    // The argument 1 asks for active monitors only.
    xcb_randr_get_monitors_reply_t *reply = xcb_randr_get_monitors_reply(
        connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr);
    if (!reply) return whole;
    QRect first, primary;
    xcb_randr_monitor_info_iterator_t monitors = xcb_randr_get_monitors_monitors_iterator(reply);
    for (; monitors.rem; xcb_randr_monitor_info_next(&monitors)) {
        // Clipped to the root window, so the rectangle returned can be grabbed whole; a monitor
        // entirely outside it is passed over.
        const QRect area =
            QRect(monitors.data->x, monitors.data->y, monitors.data->width, monitors.data->height)
                .intersected(whole);
        if (area.isEmpty()) continue;
        if (first.isNull()) first = area;
        if (monitors.data->primary && primary.isNull()) primary = area;
    }
    std::free(reply);
    return !primary.isNull() ? primary : !first.isNull() ? first : whole;
}

// Gives the row length for sizing the segment and for reading a shared grab, where the server
// packs rows by the area's width and not the screen's. Only the bits per pixel and the padding
// affect the result.
int ScreenGrabber::stride(int width) const {
    const xcb_format_t format{static_cast<std::uint8_t>(depth_),
                              static_cast<std::uint8_t>(layout_.bitsPerPixel),
                              static_cast<std::uint8_t>(scanlinePad_),
                              {}};
    return rowBytes(width, format);
}

QImage ScreenGrabber::grabShared(const QRect &area, PixelFormat format) {
    xcb_generic_error_t *error = nullptr;
    // Waiting for the reply is what makes the segment readable: the server answers after it has
    // written the pixels. They start at offset 0, whatever the area's position on the screen.
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        connection_,
        xcb_shm_get_image(connection_, root_, static_cast<std::int16_t>(area.x()),
                          static_cast<std::int16_t>(area.y()),
                          static_cast<std::uint16_t>(area.width()),
                          static_cast<std::uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          shmSegment_, 0),
        &error);
    if (!reply) {
        std::free(error);
        return fail(QStringLiteral("The X server refused the shared-memory grab"));
    }
    // The reply carries no pixels, so it can go before the conversion.
    std::free(reply);
    return imageFromPixels(static_cast<const std::uint8_t *>(shmAddress_), area.width(),
                           area.height(), stride(area.width()), layout_, format);
}

QImage ScreenGrabber::grabPlain(const QRect &area, PixelFormat format) {
    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        &error);
    if (!reply) {
        std::free(error);
        return fail(QStringLiteral("The X server refused the grab"));
    }
    const int length = xcb_get_image_data_length(reply);
    // The row length is taken from the data actually received. An area 5 wide and 10 high at 24
    // bits arrives as 160 bytes, so 16 a row, of which 15 hold pixels.
    const int stride = area.height() > 0 ? length / area.height() : 0;
    QImage image;
    // Rows too short for the area's pixels are not converted, as that would read beyond the reply.
    if (stride >= area.width() * layout_.bitsPerPixel / 8)
        image = imageFromPixels(xcb_get_image_data(reply), area.width(), area.height(), stride,
                                layout_, format);
    // Freed only after the conversion, because the pixel data lies inside the reply.
    std::free(reply);
    if (image.isNull()) return fail(QStringLiteral("The X server sent a picture of another size"));
    return image;
}

} // namespace screen
