// The FFmpeg set-up every writer of AVI files here shares (the AVI file calls and the capture
// windows' recorder): an "avi" muxer that keeps bitmap rows bottom-up as the files do, and
// the description of a stream of uncompressed frames.
#pragma once

struct AVCodecParameters;
struct AVFormatContext;

namespace avi {

// A new "avi" output, rows of raw RGB kept bottom-up; null when the muxer is unavailable.
// Free it with avformat_free_context.
AVFormatContext *newAviOutput();

// Describes stream parameters as full frames of pixelFormat (an AVPixelFormat), stored as
// they come with no compressor (BI_RGB).
void describeRawVideo(AVCodecParameters &parameters, int pixelFormat, int bitCount, int width,
                      int height);

} // namespace avi
