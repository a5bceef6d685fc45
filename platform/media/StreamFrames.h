// The pictures of one video stream addressed by their place in the stream: frame n is the
// picture stored in slot n, and a slot the recorder left empty (a dropped frame) shows the
// picture before it, as players do, so a movie keeps its length and its timing however many
// frames it lacks. Seeks back to the key frame before a wanted frame, and hands a palette
// stream's colour table to the decoder again after every seek (the file gives it with its
// first packet only). The media player's decoder and the AVI frame reader share it.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace media {

class StreamFrames {
public:
    // Reads stream streamIndex of the open file; isOpen() tells whether a decoder took it.
    StreamFrames(AVFormatContext *format, int streamIndex);
    ~StreamFrames();
    StreamFrames(const StreamFrames &) = delete;
    StreamFrames &operator=(const StreamFrames &) = delete;

    bool isOpen() const { return decoder_ != nullptr; }
    AVCodecContext *decoder() const { return decoder_; }
    // Slots past the last picture repeat it up to this length; with no length known the
    // movie ends with its last picture.
    void setLength(std::int64_t frames) { length_ = frames; }

    // The picture of frame n; null past the end or when nothing can be decoded. Valid until
    // the next call.
    const AVFrame *frameAt(std::int64_t n);

private:
    bool keyFrameBetween(std::int64_t n) const;
    bool seekBefore(std::int64_t n);
    bool decodeAhead();
    std::int64_t slotOf(const AVFrame &picture);
    std::int64_t slotOfPts(std::int64_t pts) const;
    std::int64_t ptsOfSlot(std::int64_t n) const;

    AVFormatContext *format_;
    int streamIndex_;
    AVCodecContext *decoder_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *shown_ = nullptr; // the last picture at or before the slot asked for
    AVFrame *ahead_ = nullptr; // a picture decoded past that slot, kept for the next ask
    std::int64_t shownSlot_ = -1;
    std::int64_t aheadSlot_ = -1;
    bool haveAhead_ = false;
    bool drained_ = false;
    bool exhausted_ = false; // every picture of the stream has been decoded
    std::int64_t length_ = -1;
    std::vector<std::uint8_t> palette_;
    std::vector<std::uint8_t> paletteOwed_;
    // A decoder that reorders pictures stamps them late in a file of decoding times only (AVI):
    // the first picture after a seek is the packet first sent, which tells how late.
    std::int64_t firstSent_;
    std::int64_t lateSlots_ = 0;
    bool latenessKnown_ = false;
};

} // namespace media
