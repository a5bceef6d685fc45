// A joystick read from a file of event records: the kernel's /dev/input/js<n>, or a FIFO that
// another process writes the same records into. Opened without blocking; a record split
// across two reads of a FIFO is put together again.
#pragma once

#include "platform/joystick/JoystickEventSource.h"

#include <QByteArray>
#include <QString>

namespace joystick {

class JoystickDevice : public JoystickEventSource {
public:
    // nullptr when the file is missing or cannot be read.
    static std::unique_ptr<JoystickDevice> open(const QString &path);
    ~JoystickDevice() override;
    JoystickDevice(const JoystickDevice &) = delete;
    JoystickDevice &operator=(const JoystickDevice &) = delete;

    Status readPending(std::vector<js_event> &records) override;

private:
    explicit JoystickDevice(int descriptor);
    bool removed() const;

    int descriptor_;
    QByteArray unfinished_;
};

} // namespace joystick
