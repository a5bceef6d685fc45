/*
 * Each call here opens the device node for itself, issues its ioctls and closes it again on
 * return, so nothing is kept between calls. A device that cannot be opened gives an empty list or
 * false, not an error text.
 */
#include "platform/capture/V4l2Controls.h"

#include <algorithm>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace capture {
namespace {

class Device {
public:
    explicit Device(const QString &path)
        : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK)) {}
    ~Device() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::vector<V4l2Control> readV4l2Controls(const QString &devicePath) {
    std::vector<V4l2Control> controls;
    Device device(devicePath);
    if (device.fd() < 0) return controls;
    v4l2_queryctrl query{};
    // With id 0 the flag asks for the first control; the driver puts that control's own id in its
    // place.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(device.fd(), VIDIOC_QUERYCTRL, &query) == 0) {
        const bool usable =
            !(query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY)) &&
            (query.type == V4L2_CTRL_TYPE_INTEGER || query.type == V4L2_CTRL_TYPE_BOOLEAN);
        v4l2_control current{};
        current.id = query.id;
        if (usable && ::ioctl(device.fd(), VIDIOC_G_CTRL, &current) == 0) {
            // A step of 0 becomes 1, so sliders can still move.
            controls.push_back({query.id, QString::fromUtf8(reinterpret_cast<char *>(query.name)),
                                query.type == V4L2_CTRL_TYPE_BOOLEAN, query.minimum, query.maximum,
                                query.step > 0 ? query.step : 1, current.value});
        }
        // The id just returned lacks the flag; without it the same control would be queried
        // forever.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool writeV4l2Control(const QString &devicePath, unsigned id, int value) {
    Device device(devicePath);
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return device.fd() >= 0 && ::ioctl(device.fd(), VIDIOC_S_CTRL, &control) == 0;
}

std::vector<QSize> readV4l2FrameSizes(const QString &devicePath) {
    std::vector<QSize> sizes;
    Device device(devicePath);
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The zeroed index picks the first format.
    if (device.fd() < 0 || ::ioctl(device.fd(), VIDIOC_ENUM_FMT, &format) != 0) return sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = format.pixelformat;
    // A stepwise or continuous answer ends the loop at once, leaving the list empty.
    while (::ioctl(device.fd(), VIDIOC_ENUM_FRAMESIZES, &size) == 0 &&
           size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        sizes.emplace_back(static_cast<int>(size.discrete.width),
                           static_cast<int>(size.discrete.height));
        ++size.index;
    }
    // Ordered by area: 320 x 240 (76800) comes before 352 x 288 (101376).
    std::sort(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    return sizes;
}

} // namespace capture
