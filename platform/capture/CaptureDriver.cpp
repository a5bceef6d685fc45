/*
 * Builds the list of capture drivers from the video nodes in /dev and the built-in test card, or
 * from the environment variable that replaces that choice, and hands out entries by index. The
 * list is made anew at each call and nothing is cached, so an index is just a position that may
 * name another driver once a camera comes or goes.
 */
#include "platform/capture/CaptureDriver.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace capture {
namespace {

const char *const TestCardName = "Morvanel Test Card";
const char *const TestCardVersion = "Version: 1.0";

CaptureDriver testCard(const QString &name) {
    return {CaptureDriver::Kind::TestCard,
            name.isEmpty() ? QString(TestCardName) : name,
            TestCardVersion,
            {}};
}

// Fills driver only when the node can capture video; on false it is left as it was.
bool queryCamera(const QString &path, CaptureDriver &driver) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return false;
    // Zeroed because the capability bits are read below before ok is tested.
    v4l2_capability caps{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    ::close(fd);
    // device_caps describes this node, capabilities the whole device, which may own several nodes.
    const quint32 deviceCaps =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!ok || !(deviceCaps & V4L2_CAP_VIDEO_CAPTURE))
        return false; // metadata nodes and output devices are no capture drivers
    driver.kind = CaptureDriver::Kind::Camera;
    driver.name = QString::fromLocal8Bit(reinterpret_cast<const char *>(caps.card));
    // One byte per part: 0x00060102 reads as 6.1.2.
    driver.version = QStringLiteral("Version: %1.%2.%3")
                         .arg((caps.version >> 16) & 0xFF)
                         .arg((caps.version >> 8) & 0xFF)
                         .arg(caps.version & 0xFF);
    driver.devicePath = path;
    return true;
}

void appendCameras(std::vector<CaptureDriver> &drivers) {
    QStringList nodes = QDir("/dev").entryList({"video*"}, QDir::System | QDir::Files);
    // Sorts by the number after "video", so video10 follows video2.
    std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString &node : nodes) {
        CaptureDriver driver;
        if (queryCamera("/dev/" + node, driver)) drivers.push_back(driver);
    }
}

void copyText(const QString &text, char *buffer, int size) {
    if (!buffer || size <= 0) return;
    const QByteArray bytes = text.toLocal8Bit();
    // One byte stays for the NUL: "Camera" in a buffer of 4 becomes "Cam".
    const int length = std::min<int>(bytes.size(), size - 1);
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

} // namespace

std::vector<CaptureDriver> captureDrivers() {
    std::vector<CaptureDriver> drivers;
    const QString chosen = qEnvironmentVariable("MORVANEL_CAPTURE_DRIVERS").trimmed();
    if (chosen.isEmpty()) {
        appendCameras(drivers);
        drivers.push_back(testCard({}));
        return drivers;
    }
    if (chosen.compare("none", Qt::CaseInsensitive) == 0) return drivers;
    for (const QString &item : chosen.split(',', Qt::SkipEmptyParts)) {
        // The text before the first colon picks the kind and unknown kinds are skipped; for a test
        // card the rest is its name, so "testcard:A:B" is named "A:B".
        const QString kind = item.section(':', 0, 0).trimmed();
        if (kind.compare("cameras", Qt::CaseInsensitive) == 0)
            appendCameras(drivers);
        else if (kind.compare("testcard", Qt::CaseInsensitive) == 0)
            drivers.push_back(testCard(item.section(':', 1).trimmed()));
    }
    return drivers;
}

int capGetDriverDescriptionA(int index, char *name, int nameSize, char *version, int versionSize) {
    const std::vector<CaptureDriver> drivers = captureDrivers();
    if (index < 0 || index >= static_cast<int>(drivers.size())) return 0;
    copyText(drivers[static_cast<size_t>(index)].name, name, nameSize);
    copyText(drivers[static_cast<size_t>(index)].version, version, versionSize);
    return 1;
}

} // namespace capture
