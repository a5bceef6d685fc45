// The picture controls of a V4L2 camera (brightness, contrast ...) and the picture sizes it
// offers, through the V4L2 ioctls, for the video source and format dialogs.
#pragma once

#include <QSize>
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

// The discrete picture sizes of the camera's first capture format, smallest first; empty when
// the camera lists none (a stepwise range), which leaves the common sizes to choose from.
std::vector<QSize> readV4l2FrameSizes(const QString &devicePath);

} // namespace capture
