// A decoded FFmpeg video frame as a picture Qt can show: shared by everything here that turns
// movie frames into QImages (the media player's decoder, the animation clips). Also the one
// place that knows what a destination of libswscale must look like: its vector writers store
// whole blocks of pixels, so a row may be written past its last pixel and the last row past
// the end of the picture. Every buffer a scaler writes here comes from these helpers.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

struct AVFrame;
struct SwsContext;

namespace media {

// Rows aligned as FFmpeg aligns its own frames, and room behind the last row for the widest
// block a writer stores.
constexpr int ScalerRowAlignment = 64;
constexpr qsizetype ScalerTailPadding = 256;

// rowBytes rounded up to the alignment, for destinations whose row length is ours to choose.
int alignedScalerStride(int rowBytes);
// The bytes a destination of `rows` rows `stride` bytes apart needs, its tail included.
qsizetype scalerBufferSize(int stride, int rows);

enum class RowOrder { TopDown, BottomUp };

// Where a scaler's picture goes: rows `stride` bytes apart at bits, in a buffer that holds
// scalerBufferSize(stride, height).
struct ScalerTarget {
    std::uint8_t *bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    int stride = 0;
    RowOrder order = RowOrder::TopDown;
};

// Converts frame with scaler (made for target's width and pixel format) into target. Rows are
// written in memory order either way (bottom-up reads the source upside down), so what a
// writer stores past one row's end is overwritten by the next row, never the reverse. A row
// shorter than the scaler's blocks of pixels (a bitmap's 4-byte rows) is made in a buffer
// of the scaler's own shape and copied.
void scaleInto(SwsContext *scaler, const AVFrame &frame, const ScalerTarget &target);

// frame as a 32-bit RGB picture of its own size; nothing when it cannot be converted.
// scaler is reused across calls of the same shape and must be freed with sws_freeContext.
std::optional<QImage> rgb32Picture(SwsContext *&scaler, const AVFrame &frame);

} // namespace media
