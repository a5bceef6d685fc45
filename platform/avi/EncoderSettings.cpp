/*
 * Chooses an encoder's pixel format and turns a dialog quality into a fixed quantiser.
 * applyQuality sets flag and scale on the context before it is opened, and frameQuality later
 * copies them to each frame it is given.
 */
#include "platform/avi/EncoderSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>

namespace avi {
namespace {

constexpr int WorstQuantiser = 31;

// A codec that can work both ways counts as lossy.
bool isLossless(const AVCodec &codec) {
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec.id);
    return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) &&
           !(descriptor->props & AV_CODEC_PROP_LOSSY);
}

// The finest scale worth asking of the codec: the MS-MPEG-4 encoders lose the colour planes'
// detail at scale 2, so a higher quality would give a worse picture.
int bestQuantiser(int codecId) {
    switch (codecId) {
    case AV_CODEC_ID_MSMPEG4V2:
    case AV_CODEC_ID_MSMPEG4V3:
        return 3;
    default:
        return 2;
    }
}

} // namespace

int encoderPixelFormat(const AVCodec &codec, int sourcePixelFormat) {
    const auto source = static_cast<AVPixelFormat>(sourcePixelFormat);
    if (!codec.pix_fmts) return AV_PIX_FMT_YUV420P;
    const AVPixelFormat best =
        avcodec_find_best_pix_fmt_of_list(codec.pix_fmts, source, 0, nullptr);
    return best == AV_PIX_FMT_NONE ? codec.pix_fmts[0] : best;
}

// Both branches meet at scale 8 for 50 per cent. A quality of 2500 gives 400 / 25 = 16; 0 is
// raised to 1 per cent, giving 400, cut to 31; 10000 gives 0, raised to the codec's finest scale.
int quantiserForQuality(int codecId, std::uint32_t quality) {
    const double percent = std::min(quality, MaxQuality) / 100.0;
    const double scale = percent < 50 ? 400.0 / std::max(percent, 1.0) : 16.0 - percent * 0.16;
    return std::clamp(static_cast<int>(std::lround(scale)), bestQuantiser(codecId), WorstQuantiser);
}

bool takesQuality(const char *encoderName) {
    const AVCodec *codec = encoderName ? avcodec_find_encoder_by_name(encoderName) : nullptr;
    return codec && !isLossless(*codec);
}

// Does nothing while the context has no codec set. global_quality is in lambda units, hence the
// factor.
void applyQuality(AVCodecContext &encoder, std::uint32_t quality) {
    if (!encoder.codec || isLossless(*encoder.codec)) return;
    encoder.flags |= AV_CODEC_FLAG_QSCALE;
    encoder.global_quality = FF_QP2LAMBDA * quantiserForQuality(encoder.codec_id, quality);
}

void frameQuality(const AVCodecContext &encoder, AVFrame &frame) {
    if (encoder.flags & AV_CODEC_FLAG_QSCALE) frame.quality = encoder.global_quality;
}

} // namespace avi
