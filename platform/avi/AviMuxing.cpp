/*
 * Both functions only fill in FFmpeg structures: one allocates a muxer context without opening a
 * file, the other overwrites stream parameters in place and leaves a palette to the caller.
 */
#include "platform/avi/AviMuxing.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace avi {

AVFormatContext *newAviOutput() {
    AVFormatContext *output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "avi", nullptr) < 0) return nullptr;
    // An option of the AVI muxer itself, hence set on its private data.
    if (output) av_opt_set_int(output->priv_data, "flipped_raw_rgb", 1, 0);
    return output;
}

void describeRawVideo(AVCodecParameters &parameters, int pixelFormat, int bitCount, int width,
                      int height) {
    parameters.codec_type = AVMEDIA_TYPE_VIDEO;
    parameters.codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters.codec_tag = 0; // BI_RGB
    parameters.format = pixelFormat;
    parameters.bits_per_coded_sample = bitCount;
    parameters.width = width;
    parameters.height = height;
}

} // namespace avi
