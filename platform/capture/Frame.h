// One captured picture as the capture windows keep it: a device-independent bitmap's bits
// (24-bit blue-green-red, rows bottom-up, each row padded to 4 bytes). Sources hand them
// out shared, so the preview, the recorder and the stills read one buffer without copies.
#pragma once

#include <QImage>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

struct AVFrame;
struct SwsContext;

namespace capture {

struct Frame {
    int width = 0;
    int height = 0;
    std::shared_ptr<const std::uint8_t> bits;
    // When the source took the picture: a recording puts the frame in the slot of that
    // moment, however late the reader got to it.
    std::chrono::steady_clock::time_point captured{};

    static int strideFor(int width) { return (width * 3 + 3) & ~3; }
    int stride() const { return strideFor(width); }
    int byteCount() const { return stride() * height; }
    bool isValid() const { return bits && width > 0 && height > 0; }
};

// A buffer of the right size for a frame of width x height, for sources that convert: with
// the room behind its last row that a scaler writing it needs.
Frame allocateFrame(int width, int height);

// A decoded camera picture as a frame of its own size; nothing when it cannot be converted.
// scaler is reused across calls of the same shape and must be freed with sws_freeContext.
std::optional<Frame> pictureFrame(SwsContext *&scaler, const AVFrame &picture);

// The picture the right way up as a 32-bit image, for painting and the clipboard (one pass).
QImage frameImage(const Frame &frame);

// A picture as a frame of its size, its rows turned bottom-up with their padding zeroed; an
// empty frame for a null picture.
Frame imageFrame(const QImage &picture);

} // namespace capture
