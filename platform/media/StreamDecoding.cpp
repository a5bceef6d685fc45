#include "platform/media/StreamDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <cstring>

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

std::vector<std::uint8_t> startingPalette(const AVFormatContext &format, const AVStream &stream) {
    const AVCodecParameters &parameters = *stream.codecpar;
    const int bits = parameters.bits_per_coded_sample;
    if (!format.iformat || std::strcmp(format.iformat->name, "avi") != 0) return {};
    if (bits <= 0 || bits > 8 || parameters.extradata_size <= 0) return {};
    // The AVI reader keeps the format's colour table at the end of the extra data, followed
    // by a "BottomUp" marker for bitmaps stored bottom-up.
    const std::uint8_t *end = parameters.extradata + parameters.extradata_size;
    constexpr std::uint8_t Marker[] = "BottomUp";
    if (parameters.extradata_size >= 9 && std::memcmp(end - 9, Marker, 9) == 0) end -= 9;
    const auto bytes = std::min<std::ptrdiff_t>((1 << bits) * 4, end - parameters.extradata);
    std::vector<std::uint8_t> table(AVPALETTE_SIZE, 0);
    const std::uint8_t *entries = end - bytes;
    for (std::ptrdiff_t i = 0; i < bytes / 4; ++i) {
        const std::uint32_t argb = 0xFF000000u | (AV_RL32(entries + 4 * i) & 0x00FFFFFFu);
        std::memcpy(table.data() + 4 * i, &argb, 4);
    }
    return table;
}

namespace {

void handOverPalette(AVPacket &packet, std::vector<std::uint8_t> &paletteOwed) {
    if (paletteOwed.empty()) return;
    if (!av_packet_get_side_data(&packet, AV_PKT_DATA_PALETTE, nullptr)) {
        if (std::uint8_t *table =
                av_packet_new_side_data(&packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE))
            std::memcpy(table, paletteOwed.data(),
                        std::min<std::size_t>(paletteOwed.size(), AVPALETTE_SIZE));
    }
    paletteOwed.clear();
}

} // namespace

bool decodeNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVPacket *packet, AVFrame *frame, bool &drained,
                     std::vector<std::uint8_t> &paletteOwed, std::int64_t *firstSent) {
    while (true) {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN) || drained) return false;
        if (av_read_frame(format, packet) < 0) {
            drained = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        // An empty packet would tell the decoder the stream has ended.
        if (packet->stream_index == streamIndex && packet->size > 0) {
            handOverPalette(*packet, paletteOwed);
            if (firstSent && *firstSent == AV_NOPTS_VALUE)
                *firstSent = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            avcodec_send_packet(decoder, packet);
        }
        av_packet_unref(packet);
    }
}

bool decodeNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVPacket *packet, AVFrame *frame, bool &drained) {
    std::vector<std::uint8_t> noPalette;
    return decodeNextFrame(format, streamIndex, decoder, packet, frame, drained, noPalette);
}

} // namespace media
