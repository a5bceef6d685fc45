// Any bytes as a movie file, through the player's decoder: it opens what it can and turns up to
// a few frames into whole pictures (each of its own frame's size, which a damaged stream may
// change on the way, every pixel written), never touching memory outside them.
#include "platform/media/MovieDecoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Pictures larger than this would test the fuzzer's memory, not the decoder.
constexpr qint64 LargestPixels = 1 << 22;
constexpr int FramesRead = 4;

QString movieFile(const std::uint8_t *data, std::size_t size) {
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("movie.avi"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        std::abort();
    return path;
}

// Reads every byte of the picture, so a row that is not really there is noticed, and checks
// that the scaler wrote every pixel: a 32-bit RGB pixel is opaque, and a pixel left as the
// allocator gave it is not (AddressSanitizer fills new memory with 0xbe bytes).
void touch(const QImage &picture) {
    if (picture.isNull() || picture.bytesPerLine() < picture.width() * 4) std::abort();
    unsigned sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *row = picture.constScanLine(y);
        for (qsizetype x = 0; x < picture.bytesPerLine(); ++x)
            sum += row[x];
        const auto *pixels = reinterpret_cast<const QRgb *>(row);
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(pixels[x]) != 255) std::abort();
    }
    volatile unsigned sink = sum;
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    av_log_set_level(AV_LOG_QUIET);
    media::MovieDecoder movie;
    if (!movie.open(movieFile(data, size))) return 0;
    const QSize frameSize = movie.frameSize();
    if (qint64(frameSize.width()) * frameSize.height() > LargestPixels) return 0;
    for (int n = 0; n < FramesRead; ++n) {
        const std::optional<QImage> picture = movie.nextFrame();
        if (!picture) break;
        touch(*picture);
    }
    if (const std::optional<QImage> first = movie.frameAt(0)) touch(*first);
    return 0;
}
