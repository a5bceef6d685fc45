// Where a capture window's frames come from: one source per connected driver, read on the
// capture window's worker thread. The test card and cameras share one implementation
// (AvDeviceSource); nothing else knows which one it reads.
#pragma once

#include "platform/capture/CaptureDriver.h"
#include "platform/capture/Frame.h"

#include <QString>
#include <memory>
#include <optional>

namespace capture {

struct VideoFormat {
    int width = 320;
    int height = 240;
    double framesPerSecond = 30.0;
    QString pattern = "testsrc2"; // the test card's picture; cameras ignore it
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // (Re)opens the device with the wanted format; a camera may settle on the nearest it has,
    // which format() then tells.
    virtual bool open(const VideoFormat &wanted) = 0;
    // Blocks until the next frame, stamped with the moment it was taken; nothing when the device
    // failed or interrupt() was called.
    virtual std::optional<Frame> next() = 0;
    // Makes a blocked next() return soon; safe from any thread.
    virtual void interrupt() = 0;
    virtual VideoFormat format() const = 0;
    virtual QString errorText() const = 0;
};

std::unique_ptr<FrameSource> makeFrameSource(const CaptureDriver &driver);

} // namespace capture
