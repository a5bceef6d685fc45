#include "platform/media/VideoPicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace media {

std::optional<QImage> rgb32Picture(SwsContext *&scaler, const AVFrame &frame) {
    if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
    scaler = sws_getCachedContext(
        scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return std::nullopt;
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    return image;
}

} // namespace media
