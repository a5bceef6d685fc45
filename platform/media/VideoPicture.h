// A decoded FFmpeg video frame as a picture Qt can show: shared by everything here that turns
// movie frames into QImages (the media player's decoder, the animation clips). Also the one
// place that knows what libswscale does at the ends of rows: its vector writers store whole
// blocks of pixels, so a row may be written past its last pixel and the last row past the end
// of the picture; its vector readers load whole blocks too, so the last row in memory may be
// read past the end of the bytes its owner gave (a camera's mapped buffer, a caller's bitmap).
// Every buffer a scaler writes here comes from these helpers, and every source goes through
// scaleWithin.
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

// How far past a row's last pixel the scaler's readers may load: the padding FFmpeg asks to
// find behind whatever its readers are given.
constexpr int ScalerReadMargin = 64;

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

// What a scaler reads: a picture's planes as sws_scale takes them (a negative stride reads the
// rows upside down, the first row being the last in memory) and, for each plane that holds
// rows, the end of the bytes its owner gave: nothing at or past it is read. No end (null)
// means the plane's own rows and nothing behind them.
struct ScalerSource {
    int format = -1; // an AVPixelFormat
    int width = 0;
    int height = 0;
    const std::uint8_t *planes[4] = {};
    int strides[4] = {};
    const std::uint8_t *ends[4] = {};
};

// Scales the whole source into the target planes with scaler (made for the source's size and
// format). A source whose last row ends too near the end of its bytes for the readers' blocks
// is scaled from a padded copy of it, each row going on as its last pixel, so the same picture
// always gives the same result; any other where it lies.
void scaleWithin(SwsContext *scaler, const ScalerSource &source,
                 std::uint8_t *const targetPlanes[4], const int targetStrides[4]);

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
