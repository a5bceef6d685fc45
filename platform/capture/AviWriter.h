// Writes captured frames into an AVI file with libavformat: uncompressed bitmap frames (or a
// compressor chosen in the compression dialog) at a fixed frame rate, frame n at slot n,
// slots nobody filled written as empty "repeat the last frame" chunks. The file is written
// under a temporary name next to the target and takes the target's name when it is finished.
// The file is a ReservedAviFile: a disk that fills stops the writing before the chunk that does
// not fit, and the movie is finished whole up to there; a write that fails all the same (an I/O
// error, a file size limit) leaves the frames before it, finished without an index. With a wave
// format the file gets a PCM sound stream too; frames and sound may then come from two threads,
// which the writer serialises.
#pragma once

#include "platform/avi/ReservedAviFile.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/capture/Frame.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace capture {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // codecName: an FFmpeg encoder name, empty for uncompressed frames; sound: the wave
    // format of a sound stream, none when null.
    bool open(const QString &path, int width, int height, std::uint32_t microSecondsPerFrame,
              const QString &codecName = {}, const WAVEFORMATEX *sound = nullptr);
    // False when the frame is not in the file; once the writing has stopped (stopReason) every
    // later frame is refused.
    bool writeFrame(const Frame &frame, std::int64_t slot);
    // Appends samples in the wave format's layout to the sound stream.
    bool writeSound(const QByteArray &samples);
    // Finishes the file, with what it holds when the writing stopped early, and gives it its
    // name; false, and no file, when it holds no frame or cannot be finished (errorText).
    bool finish();
    // Drops the file being written.
    void abandon();

    bool isOpen() const { return output_ != nullptr; }
    std::int64_t framesWritten() const { return framesWritten_; }
    // The frames of the file, the slots of dropped frames included; after finish, of the
    // file as it was kept.
    std::int64_t framesInFile() const { return videoChunks_; }
    std::int64_t samplesWritten() const { return samplesWritten_; }
    // Why the writing stopped before finish ("disk full" ...); empty while it can go on.
    QString stopReason() const;
    QString errorText() const { return errorText_; }

private:
    bool openEncoder(const QString &codecName, int width, int height);
    void addSoundStream(const WAVEFORMATEX &sound);
    bool put(AVPacket *packet, std::int64_t emptyChunksBefore);
    bool writeRaw(const Frame &frame, std::int64_t slot);
    bool writeEncoded(const Frame &frame, std::int64_t slot);
    bool drainEncoder();
    bool fail(const QString &text);
    bool stop(const QString &reason);
    bool writeTrailer();
    bool closeFile();
    void release();

    QString path_;
    QString partPath_;
    avi::ReservedAviFile file_;
    AVFormatContext *output_ = nullptr;
    AVStream *stream_ = nullptr;
    AVStream *soundStream_ = nullptr;
    int bytesPerSample_ = 0;
    std::atomic<std::int64_t> samplesWritten_{0}; // read by the GUI thread while sound goes in
    mutable std::recursive_mutex mutex_;
    AVCodecContext *encoder_ = nullptr;
    AVFrame *picture_ = nullptr;
    SwsContext *scaler_ = nullptr;
    int frameTimeNum_ = 1; // the frame duration the slots count in, in seconds
    int frameTimeDen_ = 1;
    int width_ = 0;
    int height_ = 0;
    std::int64_t framesWritten_ = 0;
    std::int64_t lastSlot_ = -1;
    std::int64_t videoChunks_ = 0; // in the file, empty ones included
    QString stopReason_;
    QString errorText_;
};

} // namespace capture
