#include "platform/joystick/JoystickDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace joystick {

namespace {

constexpr qsizetype RecordBytes = sizeof(js_event);

} // namespace

std::unique_ptr<JoystickDevice> JoystickDevice::open(const QString &path) {
    const int descriptor =
        ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    return std::unique_ptr<JoystickDevice>(new JoystickDevice(descriptor));
}

JoystickDevice::JoystickDevice(int descriptor)
    : descriptor_(descriptor) {}

JoystickDevice::~JoystickDevice() {
    ::close(descriptor_);
}

JoystickEventSource::Status JoystickDevice::readPending(std::vector<js_event> &records) {
    char buffer[64 * RecordBytes];
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // No more now, or a FIFO without a writer: the joystick stays as it was.
        if (got == 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) break;
        // ENODEV and friends: the device went away under us.
        if (got < 0) return Status::Gone;
        unfinished_.append(buffer, got);
    }
    const qsizetype whole = unfinished_.size() / RecordBytes;
    for (qsizetype i = 0; i < whole; ++i) {
        js_event record;
        std::memcpy(&record, unfinished_.constData() + i * RecordBytes, RecordBytes);
        records.push_back(record);
    }
    unfinished_.remove(0, whole * RecordBytes);
    return removed() ? Status::Gone : Status::Present;
}

// An unplugged device loses its node, and a removed FIFO its name: either leaves no links.
bool JoystickDevice::removed() const {
    struct stat status {};
    return ::fstat(descriptor_, &status) != 0 || status.st_nlink == 0;
}

} // namespace joystick
