#include "platform/jpeg/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

namespace jpeg {

namespace {

// A progressive picture may be cut into any number of scans, each a pass over all its
// coefficients: past this many it is refused (TurboJPEG draws the line at the same place).
constexpr int LargestScanCount = 500;
// The decoder scales by eighths.
constexpr int ScaleDenominator = 8;

// One decompression, torn down whatever way it ends. The library reports a failure by calling
// error_exit, which jumps back to where the caller set `failed`; nothing between that point
// and the library may own anything a destructor would have to free.
struct Session {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};

    Session() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = [](j_common_ptr common) {
            std::longjmp(static_cast<Session *>(common->client_data)->failed, 1);
        };
        // Warnings (a picture cut short, a stray marker) are no failure: the rows decoded so far
        // stand, and nothing is printed.
        errors.output_message = [](j_common_ptr) {};
        info.client_data = this;
    }
    ~Session() { jpeg_destroy_decompress(&info); } // also before create: it frees nothing then
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The library's calls below may jump back to the caller's setjmp.
    void readHeader(std::span<const uint8_t> jpeg) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
    }

    void limitWork(std::int64_t largestWorkBytes) {
        info.mem->max_memory_to_use = static_cast<long>(largestWorkBytes);
        progress.progress_monitor = [](j_common_ptr common) {
            const auto *decompress = reinterpret_cast<j_decompress_ptr>(common);
            if (decompress->input_scan_number > LargestScanCount) common->err->error_exit(common);
        };
        info.progress = &progress;
    }

    PictureSize stated() const {
        return {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    }
};

int scaledSide(int side, int numerator) {
    return static_cast<int>((std::int64_t{side} * numerator + ScaleDenominator - 1) /
                            ScaleDenominator);
}

// The numerator of the scale that gives size, or 0 when none does.
int scaleGiving(PictureSize stated, PictureSize size) {
    for (int numerator = 1; numerator <= ScaleDenominator; ++numerator)
        if (scaledSide(stated.width, numerator) == size.width &&
            scaledSide(stated.height, numerator) == size.height)
            return numerator;
    return 0;
}

} // namespace

bool withinLimits(PictureSize stated, const DecodeLimits &limits) {
    return stated.width > 0 && stated.height > 0 && stated.width <= limits.largestSide &&
           stated.height <= limits.largestSide &&
           std::int64_t{stated.width} * stated.height <= limits.largestPixels;
}

std::optional<PictureSize> statedSize(std::span<const uint8_t> jpeg) {
    if (jpeg.empty()) return std::nullopt;
    Session session;
    if (setjmp(session.failed) != 0) return std::nullopt;
    session.readHeader(jpeg);
    return session.stated();
}

PictureSize sizeCovering(PictureSize stated, PictureSize least) {
    for (int numerator = 1; numerator < ScaleDenominator; ++numerator) {
        const PictureSize candidate{scaledSide(stated.width, numerator),
                                    scaledSide(stated.height, numerator)};
        if (candidate.width >= least.width && candidate.height >= least.height) return candidate;
    }
    return stated;
}

bool decodeBgrx(std::span<const uint8_t> jpeg, PictureSize size, uint8_t *bits, int strideBytes,
                const DecodeLimits &limits) {
    if (jpeg.empty() || !bits) return false;
    Session session;
    if (setjmp(session.failed) != 0) return false;
    session.readHeader(jpeg);
    if (!withinLimits(session.stated(), limits)) return false;
    const int numerator = scaleGiving(session.stated(), size);
    if (numerator == 0) return false;
    session.limitWork(limits.largestWorkBytes);
    jpeg_decompress_struct &info = session.info;
    info.scale_num = static_cast<unsigned int>(numerator);
    info.scale_denom = ScaleDenominator;
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_width) != size.width ||
        static_cast<int>(info.output_height) != size.height)
        return false;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = bits + static_cast<std::ptrdiff_t>(info.output_scanline) * strideBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace jpeg
