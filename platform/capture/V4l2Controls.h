// The picture controls of a V4L2 camera (brightness, contrast ...) through the V4L2 ioctls,
// for the video source dialog.
#pragma once

#include <QString>
#include <vector>

namespace capture {

struct V4l2Control {
    unsigned id = 0;
    QString name;
    bool isSwitch = false; // on/off rather than a range
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int value = 0;
};

std::vector<V4l2Control> readV4l2Controls(const QString &devicePath);
bool writeV4l2Control(const QString &devicePath, unsigned id, int value);

} // namespace capture
