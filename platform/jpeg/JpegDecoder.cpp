#include "platform/jpeg/JpegDecoder.h"

#include <turbojpeg.h>

namespace jpeg {

Decoder::Decoder()
    : handle_(tjInitDecompress()) {}

Decoder::~Decoder() {
    if (handle_) tjDestroy(handle_);
}

std::optional<PictureSize> Decoder::sizeCovering(std::span<const uint8_t> jpeg, PictureSize least) {
    if (!handle_ || jpeg.empty()) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                            &height, &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    PictureSize best{width, height};
    for (int i = 0; factors && i < count; ++i) {
        const PictureSize candidate{TJSCALED(width, factors[i]), TJSCALED(height, factors[i])};
        if (candidate.width >= least.width && candidate.height >= least.height &&
            candidate.width < best.width)
            best = candidate;
    }
    return best;
}

bool Decoder::decodeBgrx(std::span<const uint8_t> jpeg, PictureSize size, uint8_t *bits,
                         int strideBytes) {
    if (!handle_ || jpeg.empty() || !bits) return false;
    if (tjDecompress2(handle_, jpeg.data(), static_cast<unsigned long>(jpeg.size()), bits,
                      size.width, strideBytes, size.height, TJPF_BGRX, 0) == 0)
        return true;
    // A warning (a picture cut short, a stray marker) leaves the rows it could decode.
    return tjGetErrorCode(handle_) == TJERR_WARNING;
}

} // namespace jpeg
