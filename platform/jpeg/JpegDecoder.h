// The JPEG decoder: libjpeg-turbo decoding straight at a reduced scale, for pictures shown
// smaller than they were taken (the decoder skips the detail the smaller picture cannot show),
// within limits the caller sets on what one picture may cost. A few hundred bytes can state a
// picture of gigabytes, and a progressive or multi-scan picture keeps all its coefficients in
// memory at its full size, whatever size it is decoded at: the limits are checked against
// what the header states before anything is decoded, and the library's own memory is held to
// its limit while it decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace jpeg {

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct DecodeLimits {
    int largestSide = 0;
    std::int64_t largestPixels = 0;
    // What the library may take for itself beside the picture it writes (a progressive
    // picture's coefficients, above all).
    std::int64_t largestWorkBytes = 0;
};

// Whether a picture of this stated size is one the limits let be decoded.
bool withinLimits(PictureSize stated, const DecodeLimits &limits);

// The size the picture's header states; nothing when the bytes are no JPEG picture the library
// reads. Only the header is read.
std::optional<PictureSize> statedSize(std::span<const uint8_t> jpeg);

// The smallest size a picture of the stated size decodes at that still covers least (both
// sides at least as large), or its whole size when no smaller one does.
PictureSize sizeCovering(PictureSize stated, PictureSize least);

// Decodes the picture at size (one sizeCovering gave) into 32-bit blue, green, red and an
// unused byte, rows strideBytes apart. False, with nothing decoded, for a picture beyond the
// limits; false also when the bytes are no picture the library decodes in colour or need more
// of the library's memory than the limits allow. A damaged end of file still gives what it
// holds.
bool decodeBgrx(std::span<const uint8_t> jpeg, PictureSize size, uint8_t *bits, int strideBytes,
                const DecodeLimits &limits);

} // namespace jpeg
