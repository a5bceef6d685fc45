// Writes captured frames into an AVI file with libavformat: uncompressed bitmap frames (or a
// compressor chosen in the compression dialog) at a fixed frame rate, frame n at slot n,
// slots nobody filled written as empty "repeat the last frame" chunks. The file is written
// under a temporary name next to the target and takes the target's name only when it is
// complete, so a failed or interrupted capture never leaves a file that looks finished.
#pragma once

#include "platform/capture/Frame.h"

#include <QString>
#include <cstdint>

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;

namespace capture {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // codecName: an FFmpeg encoder name, empty for uncompressed frames.
    bool open(const QString &path, int width, int height, std::uint32_t microSecondsPerFrame,
              const QString &codecName = {});
    bool writeFrame(const Frame &frame, std::int64_t slot);
    // Finishes the file and gives it its name; false (and no file) when anything failed.
    bool finish();
    // Drops the file being written.
    void abandon();

    bool isOpen() const { return output_ != nullptr; }
    std::int64_t framesWritten() const { return framesWritten_; }
    QString errorText() const { return errorText_; }

private:
    bool openEncoder(const QString &codecName, int width, int height);
    bool writeRaw(const Frame &frame, std::int64_t slot);
    bool writeEncoded(const Frame &frame, std::int64_t slot);
    bool drainEncoder();
    bool fail(const QString &text);
    void release();

    QString path_;
    QString partPath_;
    AVFormatContext *output_ = nullptr;
    AVStream *stream_ = nullptr;
    AVCodecContext *encoder_ = nullptr;
    AVFrame *picture_ = nullptr;
    SwsContext *scaler_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::int64_t framesWritten_ = 0;
    std::int64_t lastSlot_ = -1;
    QString errorText_;
};

} // namespace capture
