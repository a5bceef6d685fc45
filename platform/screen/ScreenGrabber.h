// Grabs of the X screen: the whole primary screen or a rectangle of it, read over a
// connection of our own to $DISPLAY (or a display named by the caller), so grabs work
// whatever Qt itself draws on (offscreen included). The pixels travel through a shared
// memory segment (MIT-SHM) when the server offers it, else by a plain GetImage request.
// Under Wayland without an X server there is nothing to grab: open() says so.
// Pixels are read by the screen's bits per pixel and its visual's colour masks, so a 16-bit
// display grabs as well as a 24-bit one. The primary monitor is the one RandR marks primary
// (else its first monitor, else the whole root window), in X pixels.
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
    Bgr24, // QImage::Format_BGR888: blue, green, red bytes, as a 24-bit bitmap keeps them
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

    // The primary monitor's rectangle in X pixels, asked of the server each time (monitors
    // come and go, the screen changes size); the whole screen when the server names no
    // monitor.
    QRect primaryMonitor();
    // The part of the screen in area, scaled to target (the aspect is not kept); a null image
    // as grab() gives one.
    QImage grabScaled(const QRect &area, const QSize &target,
                      PixelFormat format = PixelFormat::Rgb32);

    // How the screen keeps a pixel: bits per pixel and the visual's colour masks.
    struct PixelLayout {
        int bitsPerPixel = 32;
        std::uint32_t redMask = 0xFF0000;
        std::uint32_t greenMask = 0xFF00;
        std::uint32_t blueMask = 0xFF;
    };
    PixelLayout pixelLayout() const { return layout_; }

private:
    ScreenGrabber() = default;
    bool attachSharedMemory();
    void followScreenSize();
    void detachSharedMemory();
    QImage grabShared(const QRect &area, PixelFormat format);
    QImage grabPlain(const QRect &area, PixelFormat format);
    int stride(int width) const; // bytes of a Z-pixmap row of that many pixels
    QImage fail(const QString &text);
    QImage grabRaw(const QRect &area, PixelFormat format);

    xcb_connection_t *connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSize size_;
    int depth_ = 0;
    PixelLayout layout_;
    int scanlinePad_ = 32;
    std::uint32_t shmSegment_ = 0;
    int shmId_ = -1;
    void *shmAddress_ = nullptr;
    std::size_t shmBytes_ = 0;
    QString errorText_;
};

} // namespace screen
