// Short clips decoded whole into pictures: the animation control plays what this returns.
// Any container and codec FFmpeg reads will do; the size of what is kept is capped, so a
// long movie given by mistake costs a bounded amount of memory rather than all of it.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace animation {

struct Clip {
    std::vector<QImage> frames;
    int frameIntervalMs = 100;
};

constexpr int MaxClipFrames = 600;
constexpr qsizetype MaxClipBytes = 64 * 1024 * 1024;

// The frames of the clip in file, or nothing when it cannot be read or holds no picture.
std::optional<Clip> decodeClip(const QString &file);

} // namespace animation
