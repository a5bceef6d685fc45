// Where one opened joystick's event records come from: the device file, a FIFO, or the
// built-in stand-in, chosen by MORVANEL_JOYSTICK (see JoystickApi.h).
#pragma once

#include <linux/joystick.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace joystick {

class JoystickEventSource {
public:
    enum class Status { Present, Gone };

    virtual ~JoystickEventSource() = default;
    // Appends every record waiting now, without blocking; Gone once the joystick was unplugged.
    virtual Status readPending(std::vector<js_event> &records) = 0;
};

// The joystick with this number, opened now; nullptr while there is none.
std::unique_ptr<JoystickEventSource> openJoystickEvents(std::uint32_t number);

} // namespace joystick
