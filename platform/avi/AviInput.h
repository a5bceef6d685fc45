// One movie file being read with libavformat: its video and sound streams, their rates and
// lengths, the video frames decoded into bottom-up 24-bit bitmaps of a wanted size, and its
// sound packets as they are stored (for writing them into a WAV file unchanged).
#pragma once

#include "platform/avi/AviRecords.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct AVFormatContext;
struct AVStream;
struct SwsContext;

namespace media {
class StreamFrames;
}

namespace avi {

class AviInput {
public:
    AviInput() = default;
    ~AviInput();
    AviInput(const AviInput &) = delete;
    AviInput &operator=(const AviInput &) = delete;

    HRESULT open(const QString &path);
    // The file's streams of that type in file order; -1 when there is no such stream.
    int streamIndex(FOURCC type, int number) const;
    int streamCount() const;
    AVIFILEINFO fileInfo() const;
    AVISTREAMINFO streamInfo(int index) const;
    // Frames (video) or sample blocks (sound) of the stream; -1 when unknown.
    std::int64_t streamLength(int index) const;
    AVStream *stream(int index) const;
    AVFormatContext *format() const { return input_; }

private:
    AVFormatContext *input_ = nullptr;
};

// Decodes one video stream into packed DIBs (a 40-byte information header and bottom-up
// 24-bit rows) of the size the caller asked for. Frame n is the picture of the stream's n-th
// slot: a slot the recorder left empty repeats the picture before it.
class FrameReader {
public:
    FrameReader(AviInput &input, int streamIndex, int width, int height);
    ~FrameReader();
    FrameReader(const FrameReader &) = delete;
    FrameReader &operator=(const FrameReader &) = delete;

    bool isOpen() const;
    // The packed DIB of frame n; null when it cannot be decoded. Valid until the next call.
    const std::uint8_t *frame(std::int64_t n);
    std::size_t frameBytes() const { return frameBytes_; }

private:
    std::unique_ptr<media::StreamFrames> frames_;
    int width_;
    int height_;
    SwsContext *scaler_ = nullptr;
    QByteArray dib_; // the DIB, then the room the scaler may write past its last row
    std::size_t frameBytes_ = 0;
    std::int64_t dibFrame_ = -1;
};

} // namespace avi
