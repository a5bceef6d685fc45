// How frames are handed to an FFmpeg encoder for an AVI file: in the pixel layout that loses
// least of the source (nothing at all for a lossless encoder, as the ffmpeg tool picks it),
// and at the quality the compressor dialog sets, mapped onto the encoder's own quality control
// (without it an encoder falls back to a low fixed data rate). The AVI file calls use it; so
// may any other writer of compressed movies.
#pragma once

#include <cstdint>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;

namespace avi {

// Qualities run from 0 to 10000, as the compression options record keeps them; the dialog
// starts at this one, which leaves a test card visually clean.
constexpr std::uint32_t MaxQuality = 10000;
constexpr std::uint32_t DefaultQuality = 7500;

// The encoder's pixel format (an AVPixelFormat) for frames of the source's format: the one
// that keeps most of the source, RGB for a lossless encoder that has it.
int encoderPixelFormat(const AVCodec &codec, int sourcePixelFormat);

// The quantiser scale (lower is finer, 31 the coarsest) a quality gives, as JPEG qualities
// scale their tables: 50 per cent is scale 8, from there it falls in a straight line to 0 at
// 100 per cent (75 gives 4), and below 50 it grows as 400 / per cent. Kept within the scales
// the codec does well at.
int quantiserForQuality(int codecId, std::uint32_t quality);

// Whether the FFmpeg encoder of that name has a quality to set (a lossy one); full frames
// (no encoder) and lossless encoders have none.
bool takesQuality(const char *encoderName);

// Sets a lossy encoder, before it is opened, to compress at that quality; lossless encoders
// are left alone. Every frame sent must then carry it: see frameQuality.
void applyQuality(AVCodecContext &encoder, std::uint32_t quality);
// Marks a frame with the encoder's fixed quality, if it has one.
void frameQuality(const AVCodecContext &encoder, AVFrame &frame);

} // namespace avi
