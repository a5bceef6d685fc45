#include "platform/capture/Frame.h"

#include <cstring>

namespace capture {

Frame allocateFrame(int width, int height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.bits = std::shared_ptr<const std::uint8_t>(
        new std::uint8_t[static_cast<size_t>(frame.byteCount())],
        std::default_delete<const std::uint8_t[]>());
    return frame;
}

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

// Four pixels (twelve bytes) at a time as three words: blue, green, red of one pixel are the
// low three bytes of a 32-bit pixel.
void bgrRowToRgb32(const std::uint8_t *source, std::uint32_t *target, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, source += 12) {
        std::uint32_t words[3];
        std::memcpy(words, source, sizeof words);
        target[x] = Opaque | (words[0] & 0xFFFFFFu);
        target[x + 1] = Opaque | words[0] >> 24 | (words[1] & 0xFFFFu) << 8;
        target[x + 2] = Opaque | words[1] >> 16 | (words[2] & 0xFFu) << 16;
        target[x + 3] = Opaque | words[2] >> 8;
    }
    for (; x < width; ++x, source += 3)
        target[x] =
            Opaque | std::uint32_t(source[2]) << 16 | std::uint32_t(source[1]) << 8 | source[0];
}

} // namespace

QImage frameImage(const Frame &frame) {
    if (!frame.isValid()) return {};
    // 32-bit pixels, the form picture boxes and the JPEG writer take without a conversion
    // of their own; turning the rows the right way up costs the same pass.
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    for (int y = 0; y < frame.height; ++y)
        bgrRowToRgb32(frame.bits.get() + (frame.height - 1 - y) * frame.stride(),
                      reinterpret_cast<std::uint32_t *>(image.scanLine(y)), frame.width);
    return image;
}

} // namespace capture
