#include "platform/capture/Frame.h"

#include "platform/media/VideoPicture.h"

#include <cstring>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace capture {

Frame allocateFrame(int width, int height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    auto *bits = static_cast<std::uint8_t *>(
        av_malloc(static_cast<size_t>(media::scalerBufferSize(frame.stride(), height))));
    if (!bits) throw std::bad_alloc();
    frame.bits = std::shared_ptr<const std::uint8_t>(
        bits, [](const std::uint8_t *owned) { av_free(const_cast<std::uint8_t *>(owned)); });
    return frame;
}

std::optional<Frame> pictureFrame(SwsContext *&scaler, const AVFrame &picture) {
    const int width = picture.width;
    const int height = picture.height;
    if (width <= 0 || height <= 0) return std::nullopt;
    scaler =
        sws_getCachedContext(scaler, width, height, static_cast<AVPixelFormat>(picture.format),
                             width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler) return std::nullopt;
    Frame frame = allocateFrame(width, height);
    media::scaleInto(scaler, picture,
                     {const_cast<std::uint8_t *>(frame.bits.get()), width, height, 3,
                      frame.stride(), media::RowOrder::BottomUp});
    return frame;
}

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

// Four pixels (twelve bytes) at a time as three words: blue, green, red of one pixel are the
// low three bytes of a 32-bit pixel.
void bgrRowToRgb32Portable(const std::uint8_t *source, std::uint32_t *target, int width) {
    int x = 0;
    for (; x + 4 <= width; x += 4, source += 12) {
        std::uint32_t words[3];
        std::memcpy(words, source, sizeof words);
        target[x] = Opaque | (words[0] & 0xFFFFFFu);
        target[x + 1] = Opaque | words[0] >> 24 | (words[1] & 0xFFFFu) << 8;
        target[x + 2] = Opaque | words[1] >> 16 | (words[2] & 0xFFu) << 16;
        target[x + 3] = Opaque | words[2] >> 8;
    }
    for (; x < width; ++x, source += 3)
        target[x] =
            Opaque | std::uint32_t(source[2]) << 16 | std::uint32_t(source[1]) << 8 | source[0];
}

using RowConversion = void (*)(const std::uint8_t *, std::uint32_t *, int);

#if defined(__x86_64__) || defined(__i386__)

// Four pixels' twelve bytes, the low ones of the register, as four opaque 32-bit pixels.
__attribute__((target("ssse3"))) inline void widenFour(__m128i twelveBytes, std::uint32_t *four) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(Opaque));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(four),
                     _mm_or_si128(_mm_shuffle_epi8(twelveBytes, spread), opaque));
}

// Every shot and snapshot of a live frame passes through here, so the rows are widened by
// byte shuffles, sixteen pixels (48 bytes, read exactly) a round, several times faster than
// word arithmetic. SSSE3 is asked of the processor at run time.
__attribute__((target("ssse3"))) void bgrRowToRgb32Ssse3(const std::uint8_t *source,
                                                         std::uint32_t *target, int width) {
    int x = 0;
    for (; x + 16 <= width; x += 16, source += 48) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source));
        const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 16));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 32));
        widenFour(low, target + x);
        widenFour(_mm_alignr_epi8(middle, low, 12), target + x + 4);
        widenFour(_mm_alignr_epi8(high, middle, 8), target + x + 8);
        widenFour(_mm_srli_si128(high, 4), target + x + 12);
    }
    bgrRowToRgb32Portable(source, target + x, width - x);
}

RowConversion rowConversion() {
    static const RowConversion chosen =
        __builtin_cpu_supports("ssse3") ? bgrRowToRgb32Ssse3 : bgrRowToRgb32Portable;
    return chosen;
}

#else

RowConversion rowConversion() {
    return bgrRowToRgb32Portable;
}

#endif

} // namespace

QImage frameImage(const Frame &frame) {
    if (!frame.isValid()) return {};
    // 32-bit pixels, the form picture boxes and the JPEG writer take without a conversion
    // of their own; turning the rows the right way up costs the same pass.
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    const RowConversion convertRow = rowConversion();
    for (int y = 0; y < frame.height; ++y)
        convertRow(frame.bits.get() + (frame.height - 1 - y) * frame.stride(),
                   reinterpret_cast<std::uint32_t *>(image.scanLine(y)), frame.width);
    return image;
}

Frame imageFrame(const QImage &picture) {
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    if (rows.isNull()) return {};
    Frame frame = allocateFrame(rows.width(), rows.height());
    auto *bits = const_cast<std::uint8_t *>(frame.bits.get());
    const std::size_t pixelBytes = static_cast<std::size_t>(frame.width) * 3;
    const std::size_t stride = static_cast<std::size_t>(frame.stride());
    for (int y = 0; y < frame.height; ++y) {
        std::uint8_t *row = bits + static_cast<std::size_t>(frame.height - 1 - y) * stride;
        std::memcpy(row, rows.constScanLine(y), pixelBytes);
        std::memset(row + pixelBytes, 0, stride - pixelBytes);
    }
    return frame;
}

} // namespace capture
