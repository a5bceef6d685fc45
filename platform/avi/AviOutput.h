// One AVI file being written with libavformat: one video stream of bitmaps, stored as the
// bitmaps' own bits (full frames) or through an FFmpeg encoder named by the compression
// options. The file is created when the output is made; its header is written with the
// first frame (or at the end for a file that got none), its index at the end. It is a
// ReservedAviFile: a disk that fills refuses the frame that does not fit and every later one,
// and the file is still finished whole, index and lengths, with the frames before.
#pragma once

#include "platform/avi/AviRecords.h"
#include "platform/avi/ReservedAviFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace avi {

struct Compressor;

class AviOutput {
public:
    AviOutput() = default;
    ~AviOutput();
    AviOutput(const AviOutput &) = delete;
    AviOutput &operator=(const AviOutput &) = delete;

    // Creates (or, replacing, empties) the file; STG_E_FILEALREADYEXISTS when a new one was
    // asked for and the name is taken.
    HRESULT create(const QString &path, FileCreation creation = FileCreation::ReplaceExisting);
    HRESULT addVideoStream(const AVISTREAMINFO &header);
    // The bitmap information block (information header and colour table) of every frame to
    // come; options name the compressor, none for full frames.
    HRESULT setFormat(std::span<const std::uint8_t> bitmapInfo, const AVICOMPRESSOPTIONS *options);
    // The flags of a bitmap say only that it is whole: the key frames of a compressed movie
    // follow the options' key-frame interval. Frames go at growing positions: one at a
    // position already passed is refused (AVIERR_BADPARAM) and leaves the file as it was. A
    // disk that has filled refuses it with STG_E_MEDIUMFULL.
    HRESULT writeFrame(std::int64_t position, std::span<const std::uint8_t> bits,
                       std::uint32_t flags);
    // Writes what is still owed (header, encoder's last frames, index) and closes the file.
    HRESULT finish();

private:
    struct Picture {
        int width = 0;
        int height = 0; // rows, always positive
        bool topDown = false;
        int bitCount = 0;
        int stride = 0;
        QByteArray palette; // RGBQUADs
    };
    HRESULT describeFullFrames();
    HRESULT openEncoder(const Compressor &compressor, const AVICOMPRESSOPTIONS &options);
    HRESULT writeHeader();
    HRESULT writeFailure() const;
    HRESULT writeRaw(std::int64_t position, std::span<const std::uint8_t> bits);
    HRESULT writeEncoded(std::int64_t position, std::span<const std::uint8_t> bits);
    HRESULT drainEncoder(bool flush);
    bool put(AVPacket *packet);
    void release();

    AVFormatContext *output_ = nullptr;
    AVStream *stream_ = nullptr;
    AVCodecContext *encoder_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwsContext *scaler_ = nullptr;
    AVISTREAMINFO header_{};
    std::optional<Picture> picture_;
    bool headerWritten_ = false;
    std::int64_t chunks_ = 0;       // video chunks in the file, empty ones included
    std::int64_t nextPosition_ = 0; // the first position a frame may still take
    ReservedAviFile file_;
};

} // namespace avi
