// The JPEG decoder: TurboJPEG decoding straight at a reduced scale, for pictures shown smaller
// than they were taken (the decoder skips the detail the smaller picture cannot show).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace jpeg {

struct PictureSize {
    int width = 0;
    int height = 0;
};

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // The smallest size the picture decodes at that still covers least (both sides at least
    // as large), or its whole size when no smaller one does; nothing when the bytes are no
    // JPEG picture the library reads.
    std::optional<PictureSize> sizeCovering(std::span<const uint8_t> jpeg, PictureSize least);
    // Decodes the picture at size (one the decoder offers) into 32-bit blue, green, red and
    // an unused byte, rows strideBytes apart. A damaged end of file still gives what it holds.
    bool decodeBgrx(std::span<const uint8_t> jpeg, PictureSize size, uint8_t *bits,
                    int strideBytes);

private:
    void *handle_ = nullptr;
};

} // namespace jpeg
