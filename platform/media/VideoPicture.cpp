#include "platform/media/VideoPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

using ScalerBuffer = std::unique_ptr<std::uint8_t, decltype(&av_free)>;

ScalerBuffer scalerBuffer(qsizetype bytes) {
    ScalerBuffer buffer(static_cast<std::uint8_t *>(av_malloc(static_cast<size_t>(bytes))),
                        av_free);
    if (!buffer) throw std::bad_alloc();
    return buffer;
}

// Planes that hold rows of the picture; a palette does not.
int pictureCount(AVPixelFormat format) {
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor) return 0;
    return descriptor->flags & AV_PIX_FMT_FLAG_PAL ? 1
                                                   : std::max(0, av_pix_fmt_count_planes(format));
}

// Planes 1 and 2 hold the subsampled chroma.
int verticalShift(AVPixelFormat format, int plane) {
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    return descriptor && (plane == 1 || plane == 2) ? descriptor->log2_chroma_h : 0;
}

int planeRows(const ScalerSource &source, int plane) {
    return AV_CEIL_RSHIFT(source.height, verticalShift(AVPixelFormat(source.format), plane));
}

const std::uint8_t *rowOf(const ScalerSource &source, int plane, int row) {
    return source.planes[plane] + static_cast<std::ptrdiff_t>(row) * source.strides[plane];
}

// Whether the readers' blocks could carry past the end of the bytes the source's owner gave:
// the last row in memory of some plane ends too near them.
bool readsPastItsBytes(const ScalerSource &source) {
    const auto format = static_cast<AVPixelFormat>(source.format);
    int rowBytes[4] = {};
    if (av_image_fill_linesizes(rowBytes, format, source.width) < 0) return true;
    for (int plane = 0; plane < pictureCount(format); ++plane) {
        const int stride = source.strides[plane];
        const std::uint8_t *lastInMemory =
            stride >= 0 ? rowOf(source, plane, planeRows(source, plane) - 1) : source.planes[plane];
        const std::uint8_t *end =
            source.ends[plane] ? source.ends[plane] : lastInMemory + std::abs(stride);
        if (end - (lastInMemory + rowBytes[plane]) < ScalerReadMargin) return true;
    }
    return false;
}

// The bytes one pixel of the plane takes; 0 where pixels are not whole bytes.
int pixelBytes(AVPixelFormat format, int plane) {
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    if (!descriptor || (descriptor->flags & AV_PIX_FMT_FLAG_BITSTREAM)) return 0;
    int bytes = 0;
    for (int component = 0; component < descriptor->nb_components; ++component)
        if (descriptor->comp[component].plane == plane)
            bytes = std::max(bytes, descriptor->comp[component].step);
    return bytes;
}

// Fills the bytes from the row's end up to `end` with its last pixel again and again. The
// scaler reads past a row's last pixel: into its blocks, and at an odd width into the colour of
// that pixel, which it averages with the one behind it. A copy whose rows go on as their edge
// gives that pixel its own colour, and the same picture the same result however the buffer was
// used before.
void continueRowEdge(std::uint8_t *row, int rowBytes, int pixel, std::uint8_t *end) {
    std::uint8_t *next = row + rowBytes;
    if (pixel <= 0 || rowBytes < pixel) {
        std::memset(next, 0, static_cast<size_t>(end - next));
        return;
    }
    const std::uint8_t *last = next - pixel;
    for (; end - next >= pixel; next += pixel)
        std::memcpy(next, last, static_cast<size_t>(pixel));
    std::memcpy(next, last, static_cast<size_t>(end - next));
}

// The source copied into buffer with room behind every plane, every byte of it defined. A whole
// copy: scaling the last rows apart from the rest (in slices) would change pixels, as some of the
// scaler's converters treat the ends of slices differently.
ScalerSource paddedCopy(const ScalerSource &source, ScalerBuffer &buffer) {
    const auto format = static_cast<AVPixelFormat>(source.format);
    int rowBytes[4] = {};
    av_image_fill_linesizes(rowBytes, format, source.width);
    ScalerSource copy = source;
    qsizetype offsets[4] = {};
    qsizetype bytes = 0;
    for (int plane = 0; plane < pictureCount(format); ++plane) {
        copy.strides[plane] = alignedScalerStride(rowBytes[plane]);
        offsets[plane] = bytes;
        bytes += scalerBufferSize(copy.strides[plane], planeRows(source, plane));
    }
    buffer = scalerBuffer(bytes);
    for (int plane = 0; plane < pictureCount(format); ++plane) {
        // Rows in the order they lie, so the copy is read in the source's order.
        const int rows = planeRows(source, plane);
        const int stride = copy.strides[plane];
        const bool upsideDown = source.strides[plane] < 0;
        const std::uint8_t *lowest =
            upsideDown ? rowOf(source, plane, rows - 1) : source.planes[plane];
        std::uint8_t *first = buffer.get() + offsets[plane];
        std::uint8_t *planeEnd = first + scalerBufferSize(stride, rows);
        const int pixel = pixelBytes(format, plane);
        for (int row = 0; row < rows; ++row) {
            std::uint8_t *copied = first + static_cast<std::ptrdiff_t>(row) * stride;
            std::memcpy(copied,
                        lowest + static_cast<std::ptrdiff_t>(row) * std::abs(source.strides[plane]),
                        static_cast<size_t>(rowBytes[plane]));
            continueRowEdge(copied, rowBytes[plane], pixel,
                            row + 1 < rows ? copied + stride : planeEnd);
        }
        copy.planes[plane] =
            upsideDown ? first + static_cast<std::ptrdiff_t>(rows - 1) * stride : first;
        copy.strides[plane] = upsideDown ? -stride : stride;
        copy.ends[plane] = planeEnd;
    }
    return copy;
}

// A frame's planes as a source, from its last row up for a bottom-up picture, each ending
// where the buffer that holds it ends.
ScalerSource frameSource(const AVFrame &frame, RowOrder order) {
    ScalerSource source;
    source.format = frame.format;
    source.width = frame.width;
    source.height = frame.height;
    for (int plane = 0; plane < 4; ++plane) {
        source.planes[plane] = frame.data[plane];
        source.strides[plane] = frame.linesize[plane];
        for (const AVBufferRef *buffer : frame.buf)
            if (buffer && frame.data[plane] >= buffer->data &&
                frame.data[plane] < buffer->data + buffer->size)
                source.ends[plane] = buffer->data + buffer->size;
    }
    if (order == RowOrder::BottomUp) {
        for (int plane = 0; plane < pictureCount(AVPixelFormat(frame.format)); ++plane) {
            if (!frame.data[plane]) continue;
            source.planes[plane] = rowOf(source, plane, planeRows(source, plane) - 1);
            source.strides[plane] = -frame.linesize[plane];
        }
    }
    return source;
}

// Rows in memory order: a bottom-up picture is made from the source read upside down.
void scaleRows(SwsContext *scaler, const AVFrame &frame, std::uint8_t *target, int stride,
               RowOrder order) {
    std::uint8_t *planes[4] = {target, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    scaleWithin(scaler, frameSource(frame, order), planes, strides);
}

} // namespace

int alignedScalerStride(int rowBytes) {
    return (rowBytes + ScalerRowAlignment - 1) / ScalerRowAlignment * ScalerRowAlignment;
}

qsizetype scalerBufferSize(int stride, int rows) {
    return static_cast<qsizetype>(stride) * rows + ScalerTailPadding;
}

void scaleWithin(SwsContext *scaler, const ScalerSource &source,
                 std::uint8_t *const targetPlanes[4], const int targetStrides[4]) {
    ScalerBuffer buffer(nullptr, av_free);
    const ScalerSource &read = readsPastItsBytes(source) ? paddedCopy(source, buffer) : source;
    sws_scale(scaler, read.planes, read.strides, 0, read.height, targetPlanes, targetStrides);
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
    const ScalerBuffer scratch = scalerBuffer(scalerBufferSize(stride, target.height));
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
