#include "platform/media/StreamDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media {

AVCodecContext *openDecoder(const AVCodec *codec, const AVCodecParameters *parameters) {
    if (!codec) return nullptr;
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    if (!decoder) return nullptr;
    if (avcodec_parameters_to_context(decoder, parameters) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
        avcodec_free_context(&decoder);
    return decoder;
}

bool decodeNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVPacket *packet, AVFrame *frame, bool &drained) {
    while (true) {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || drained) return false;
        if (av_read_frame(format, packet) < 0) {
            drained = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
    }
}

} // namespace media
