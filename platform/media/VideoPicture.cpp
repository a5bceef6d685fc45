#include "platform/media/VideoPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

// The source's planes from their last row up. Planes 1 and 2 hold the subsampled chroma; a
// palette is not a picture and stays as it is.
void upsideDown(const AVFrame &frame, const std::uint8_t *planes[4], int strides[4]) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    const int pictures = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_PAL)
                             ? 1
                             : std::max(0, av_pix_fmt_count_planes(format));
    for (int plane = 0; plane < 4; ++plane) {
        planes[plane] = frame.data[plane];
        strides[plane] = frame.linesize[plane];
        if (plane >= pictures || !frame.data[plane]) continue;
        const bool chroma = (plane == 1 || plane == 2) && descriptor;
        const int rows =
            chroma ? AV_CEIL_RSHIFT(frame.height, descriptor->log2_chroma_h) : frame.height;
        planes[plane] += static_cast<std::ptrdiff_t>(rows - 1) * frame.linesize[plane];
        strides[plane] = -frame.linesize[plane];
    }
}

// Rows in memory order: a bottom-up picture is made from the source read upside down.
void scaleRows(SwsContext *scaler, const AVFrame &frame, std::uint8_t *target, int stride,
               RowOrder order) {
    const std::uint8_t *sourcePlanes[4];
    int sourceStrides[4];
    if (order == RowOrder::BottomUp) {
        upsideDown(frame, sourcePlanes, sourceStrides);
    } else {
        for (int plane = 0; plane < 4; ++plane) {
            sourcePlanes[plane] = frame.data[plane];
            sourceStrides[plane] = frame.linesize[plane];
        }
    }
    std::uint8_t *planes[4] = {target, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, sourcePlanes, sourceStrides, 0, frame.height, planes, strides);
}

} // namespace

int alignedScalerStride(int rowBytes) {
    return (rowBytes + ScalerRowAlignment - 1) / ScalerRowAlignment * ScalerRowAlignment;
}

qsizetype scalerBufferSize(int stride, int rows) {
    return static_cast<qsizetype>(stride) * rows + ScalerTailPadding;
}

void scaleInto(SwsContext *scaler, const AVFrame &frame, const ScalerTarget &target) {
    // The scaler's vector writers fill blocks of up to 16 pixels and leave out the last pixels
    // of a row too short to hold the block.
    const int blockPixels = 16;
    const int rowBytes = target.width * target.bytesPerPixel;
    const int blockRowBytes =
        (target.width + blockPixels - 1) / blockPixels * blockPixels * target.bytesPerPixel;
    if (target.stride >= blockRowBytes) {
        scaleRows(scaler, frame, target.bits, target.stride, target.order);
        return;
    }
    const int stride = alignedScalerStride(blockRowBytes);
    std::unique_ptr<std::uint8_t, decltype(&av_free)> scratch(
        static_cast<std::uint8_t *>(av_malloc(scalerBufferSize(stride, target.height))), av_free);
    if (!scratch) throw std::bad_alloc();
    scaleRows(scaler, frame, scratch.get(), stride, RowOrder::TopDown);
    for (int y = 0; y < target.height; ++y) {
        const int placed = target.order == RowOrder::TopDown ? y : target.height - 1 - y;
        std::memcpy(target.bits + static_cast<std::ptrdiff_t>(placed) * target.stride,
                    scratch.get() + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<size_t>(rowBytes));
    }
}

std::optional<QImage> rgb32Picture(SwsContext *&scaler, const AVFrame &frame) {
    if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
    scaler = sws_getCachedContext(
        scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return std::nullopt;
    const int stride = alignedScalerStride(frame.width * 4);
    auto *bits = static_cast<std::uint8_t *>(av_malloc(scalerBufferSize(stride, frame.height)));
    if (!bits) return std::nullopt;
    // The picture owns its buffer: av_free runs when the last copy of it goes.
    QImage image(bits, frame.width, frame.height, stride, QImage::Format_RGB32, av_free, bits);
    if (image.isNull()) {
        av_free(bits);
        return std::nullopt;
    }
    scaleInto(scaler, frame, {bits, frame.width, frame.height, 4, stride, RowOrder::TopDown});
    return image;
}

} // namespace media
