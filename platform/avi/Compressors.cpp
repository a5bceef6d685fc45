/*
 * Keeps one fixed table of compressors and answers from it which can be used here, testing FFmpeg
 * for each encoder at every call. Codes are compared through their text form, which the two
 * conversions at the end make and read.
 */
#include "platform/avi/Compressors.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace avi {
namespace {

// Built once and never changed, so the pointers compressorOf returns into it stay valid. Full
// frames must stay first, as compressorOf takes front() for them.
const std::vector<Compressor> &knownCompressors() {
    static const std::vector<Compressor> known{
        {0, nullptr, QStringLiteral("Full Frames (Uncompressed)")},
        {mmioFOURCC('M', 'J', 'P', 'G'), "mjpeg", QStringLiteral("Motion JPEG")},
        {mmioFOURCC('H', 'F', 'Y', 'U'), "huffyuv", QStringLiteral("Huffman YUV (lossless)")},
        {mmioFOURCC('F', 'F', 'V', '1'), "ffv1", QStringLiteral("FFV1 (lossless)")},
        {mmioFOURCC('F', 'M', 'P', '4'), "mpeg4", QStringLiteral("MPEG-4 Part 2")},
        {mmioFOURCC('M', 'P', '4', '2'), "msmpeg4v2", QStringLiteral("Microsoft MPEG-4 V2")},
        {mmioFOURCC('M', 'P', '4', '3'), "msmpeg4", QStringLiteral("Microsoft MPEG-4 V3")},
        {mmioFOURCC('W', 'M', 'V', '2'), "wmv2", QStringLiteral("Windows Media Video 8")},
    };
    return known;
}

bool installed(const Compressor &compressor) {
    return !compressor.encoder || avcodec_find_encoder_by_name(compressor.encoder);
}

} // namespace

std::vector<Compressor> availableCompressors() {
    std::vector<Compressor> result;
    for (const Compressor &compressor : knownCompressors())
        if (installed(compressor)) result.push_back(compressor);
    return result;
}

bool isFullFrames(FOURCC fourCC) {
    return fourCC == 0 || fourCC == mmioFOURCC('D', 'I', 'B', ' ');
}

// Only the wanted code is upper-cased, so "mjpg" finds MJPG, and the table's codes must themselves
// be in capitals.
const Compressor *compressorOf(FOURCC fourCC) {
    if (isFullFrames(fourCC)) return &knownCompressors().front();
    const QString wanted = fourCCText(fourCC).toUpper();
    for (const Compressor &compressor : knownCompressors())
        if (compressor.fourCC && fourCCText(compressor.fourCC) == wanted && installed(compressor))
            return &compressor;
    return nullptr;
}

// The first character sits in the lowest byte, as mmioFOURCC packs it.
QString fourCCText(FOURCC fourCC) {
    QString text;
    for (int shift = 0; shift < 32; shift += 8)
        text += QChar::fromLatin1(static_cast<char>((fourCC >> shift) & 0xFF));
    return text;
}

// Shorter text is padded with blanks and longer text cut: "DIB" becomes "DIB ", which isFullFrames
// accepts.
FOURCC fourCCFromText(const QString &text) {
    if (text.isEmpty()) return 0;
    const QByteArray bytes = text.toLatin1().leftJustified(4, ' ', true);
    return mmioFOURCC(bytes[0], bytes[1], bytes[2], bytes[3]);
}

} // namespace avi
