// The FFmpeg steps every reader of a movie's video here shares (the media player's decoder,
// the animation clips, the AVI file calls): opening a stream's decoder and pulling its
// pictures one at a time out of the file's packets.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace media {

// A decoder of codec set up from a stream's parameters and opened; null when there is no
// codec or it cannot be opened. Free it with avcodec_free_context.
AVCodecContext *openDecoder(const AVCodec *codec, const AVCodecParameters *parameters);

// The colour table an AVI stream of palette pictures starts with, as palette side data
// carries it (256 native-endian ARGB words); empty for a stream without one. The demuxer
// hands it out with the first packet only, which probing the file has already read.
std::vector<std::uint8_t> startingPalette(const AVFormatContext &format, const AVStream &stream);

// The next picture of stream streamIndex into frame, reading the file's packets as the decoder
// needs them; false at the end. drained records that the packets ran out and the decoder was
// told so: clear it after seeking. A palette owed (not empty) rides on the next packet of the
// stream that brings no colour table of its own, and is then cleared. firstSent, when given and
// still AV_NOPTS_VALUE, takes the time of the first packet with data handed to the decoder (its
// presentation time, else its decoding time).
bool decodeNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVPacket *packet, AVFrame *frame, bool &drained,
                     std::vector<std::uint8_t> &paletteOwed, std::int64_t *firstSent = nullptr);
bool decodeNextFrame(AVFormatContext *format, int streamIndex, AVCodecContext *decoder,
                     AVPacket *packet, AVFrame *frame, bool &drained);

} // namespace media
