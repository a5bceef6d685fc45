// Frames through FFmpeg's libavdevice: the test card as a lavfi graph (paced here to its frame
// rate, since lavfi runs as fast as it is read, and keeping the frames a held-up reader has not
// yet taken as a camera's buffers do) and cameras through the v4l2 input, decoded
// and converted to bitmap bits with libswscale. The test card's graph already delivers
// bottom-up blue-green-red rows, so its packets become frames without a copy.
#pragma once

#include "platform/capture/FrameSource.h"

#include <atomic>
#include <chrono>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace capture {

class AvDeviceSource : public FrameSource {
public:
    explicit AvDeviceSource(CaptureDriver driver);
    ~AvDeviceSource() override;

    bool open(const VideoFormat &wanted) override;
    std::optional<Frame> next() override;
    void interrupt() override { interrupted_ = true; }
    VideoFormat format() const override { return format_; }
    QString errorText() const override { return errorText_; }

private:
    bool openInput(const VideoFormat &wanted);
    bool openDecoder();
    void close();
    std::chrono::steady_clock::time_point waitForFrameTime();
    void sleepUntil(std::chrono::steady_clock::time_point due) const;
    std::optional<Frame> frameFromPacket(AVPacket *packet);
    std::optional<Frame> paddedCopy(const AVPacket *packet) const;
    std::optional<Frame> decodedFrame(AVPacket *packet);
    bool fail(const QString &text);
    static int interruptCallback(void *self);

    CaptureDriver driver_;
    VideoFormat format_;
    QString errorText_;
    std::atomic<bool> interrupted_{false};
    AVFormatContext *input_ = nullptr;
    AVCodecContext *decoder_ = nullptr;
    AVFrame *decoded_ = nullptr;
    SwsContext *scaler_ = nullptr;
    bool bitsReady_ = false; // packets hold bottom-up BGR24 rows already
    std::chrono::steady_clock::time_point clockStart_;
    long long paced_ = 0;
};

} // namespace capture
