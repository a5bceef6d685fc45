#include "platform/screen/ScreenGrabber.h"

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace screen {
namespace {

QString &lastOpenError() {
    static QString text;
    return text;
}

int bitsPerPixelOf(const xcb_setup_t *setup, int depth) {
    xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup);
    for (; formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data->bits_per_pixel;
    return 0;
}

// Z-pixmap rows of 32-bit pixels, blue in the lowest byte, as an RGB32 image.
QImage imageFromPixels(const std::uint8_t *pixels, int width, int height, int stride) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < height; ++y) {
        const auto *source = reinterpret_cast<const std::uint32_t *>(pixels + y * stride);
        auto *target = reinterpret_cast<std::uint32_t *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            target[x] = source[x] | 0xFF000000u;
    }
    return image;
}

} // namespace

ScreenGrabber::~ScreenGrabber() {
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
    grabber->connection_ = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(grabber->connection_)) {
        lastOpenError() = QStringLiteral("Cannot reach the X display %1: a desktop grab needs an "
                                         "X11 session")
                              .arg(QString::fromLocal8Bit(name));
        return nullptr;
    }
    const xcb_setup_t *setup = xcb_get_setup(grabber->connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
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
    if (bitsPerPixelOf(setup, primary->root_depth) != 32 ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        lastOpenError() = QStringLiteral("The X screen's depth of %1 bits cannot be grabbed; "
                                         "24 or 32 bits are needed")
                              .arg(primary->root_depth);
        return nullptr;
    }
    if (transfer == Transfer::Automatic) grabber->attachSharedMemory();
    lastOpenError().clear();
    return grabber;
}

// A segment for the whole screen; without one (a remote server, no extension) every grab
// goes by plain requests.
bool ScreenGrabber::attachSharedMemory() {
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!extension || !extension->present) return false;
    shmBytes_ =
        static_cast<std::size_t>(size_.width()) * static_cast<std::size_t>(size_.height()) * 4;
    shmId_ = shmget(IPC_PRIVATE, shmBytes_, IPC_CREAT | 0600);
    if (shmId_ < 0) return false;
    shmAddress_ = shmat(shmId_, nullptr, SHM_RDONLY);
    if (shmAddress_ == reinterpret_cast<void *>(-1)) {
        shmAddress_ = nullptr;
        shmctl(shmId_, IPC_RMID, nullptr);
        shmId_ = -1;
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection_);
    xcb_generic_error_t *error = xcb_request_check(
        connection_,
        xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(shmId_), 0));
    // Marked for removal now, the segment goes away with the last detach, even after a crash.
    shmctl(shmId_, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(shmAddress_);
        shmAddress_ = nullptr;
        shmId_ = -1;
        return false;
    }
    shmSegment_ = segment;
    return true;
}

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

QImage ScreenGrabber::fail(const QString &text) {
    errorText_ = text;
    return {};
}

QImage ScreenGrabber::grab(PixelFormat format) {
    return grab(QRect(QPoint(0, 0), size_), format);
}

QImage ScreenGrabber::grab(const QRect &area, PixelFormat format) {
    const QRect part = area.intersected(QRect(QPoint(0, 0), size_));
    if (part.isEmpty()) return fail(QStringLiteral("The area lies outside the screen"));
    if (xcb_connection_has_error(connection_))
        return fail(QStringLiteral("The connection to the X display is lost"));
    QImage raw = shmSegment_ ? grabShared(part) : QImage();
    if (raw.isNull() && shmSegment_) detachSharedMemory(); // from now on by plain requests
    if (raw.isNull()) raw = grabPlain(part);
    if (raw.isNull()) return raw;
    errorText_.clear();
    return format == PixelFormat::Rgb24 ? raw.convertToFormat(QImage::Format_RGB888) : raw;
}

QImage ScreenGrabber::grabShared(const QRect &area) {
    xcb_generic_error_t *error = nullptr;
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
    std::free(reply);
    return imageFromPixels(static_cast<const std::uint8_t *>(shmAddress_), area.width(),
                           area.height(), area.width() * 4);
}

QImage ScreenGrabber::grabPlain(const QRect &area) {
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
    const int stride = area.height() > 0 ? length / area.height() : 0;
    QImage image;
    if (stride >= area.width() * 4)
        image = imageFromPixels(xcb_get_image_data(reply), area.width(), area.height(), stride);
    std::free(reply);
    if (image.isNull()) return fail(QStringLiteral("The X server sent a picture of another size"));
    return image;
}

} // namespace screen
