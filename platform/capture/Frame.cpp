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

QImage frameImage(const Frame &frame) {
    if (!frame.isValid()) return {};
    QImage image(frame.width, frame.height, QImage::Format_BGR888);
    const int rowBytes = frame.width * 3;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t *source = frame.bits.get() + (frame.height - 1 - y) * frame.stride();
        std::memcpy(image.scanLine(y), source, static_cast<size_t>(rowBytes));
    }
    return image;
}

} // namespace capture
