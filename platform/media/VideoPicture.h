// A decoded FFmpeg video frame as a picture Qt can show: shared by everything here that turns
// movie frames into QImages (the media player's decoder, the animation clips).
#pragma once

#include <QImage>
#include <optional>

struct AVFrame;
struct SwsContext;

namespace media {

// frame as a 32-bit RGB picture of its own size; nothing when it cannot be converted.
// scaler is reused across calls of the same shape and must be freed with sws_freeContext.
std::optional<QImage> rgb32Picture(SwsContext *&scaler, const AVFrame &frame);

} // namespace media
