// Grabs of the X screen: the whole primary screen or a rectangle of it, read over a
// connection of our own to $DISPLAY (or a display named by the caller), so grabs work
// whatever Qt itself draws on (offscreen included). The pixels travel through a shared
// memory segment (MIT-SHM) when the server offers it, else by a plain GetImage request.
// Under Wayland without an X server there is nothing to grab: open() says so.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace screen {

enum class Transfer {
    Automatic, // shared memory when the server offers it, else plain requests
    Plain,     // always plain GetImage requests
};

enum class PixelFormat {
    Rgb32, // QImage::Format_RGB32
    Rgb24, // QImage::Format_RGB888
};

class ScreenGrabber {
public:
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber &) = delete;
    ScreenGrabber &operator=(const ScreenGrabber &) = delete;

    // A grabber of the display's primary screen ($DISPLAY when display is empty), or none;
    // then openError() tells why.
    static std::unique_ptr<ScreenGrabber> open(const QString &display = {},
                                               Transfer transfer = Transfer::Automatic);
    static QString openError();

    QSize size() const { return size_; }
    int depth() const { return depth_; }
    bool sharedMemory() const { return shmSegment_ != 0; }

    // The whole screen, or the part of area that lies on it; a null image when the server
    // refused (errorText() tells why) or the area misses the screen.
    QImage grab(PixelFormat format = PixelFormat::Rgb32);
    QImage grab(const QRect &area, PixelFormat format = PixelFormat::Rgb32);
    QString errorText() const { return errorText_; }

private:
    ScreenGrabber() = default;
    bool attachSharedMemory();
    void detachSharedMemory();
    QImage grabShared(const QRect &area);
    QImage grabPlain(const QRect &area);
    QImage fail(const QString &text);

    xcb_connection_t *connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSize size_;
    int depth_ = 0;
    std::uint32_t shmSegment_ = 0;
    int shmId_ = -1;
    void *shmAddress_ = nullptr;
    std::size_t shmBytes_ = 0;
    QString errorText_;
};

} // namespace screen
