// One joystick's position as its event records leave it: axis and button records (the kernel
// sends one for every axis and button on opening, flagged as its initial state, then one per
// change) fold into the position record that joyGetPos hands out.
#pragma once

#include "platform/joystick/JoystickApi.h"

#include <linux/joystick.h>

namespace joystick {

// An axis value of the joystick interface (-32767 .. 32767) as a position (0 .. 65535).
std::uint32_t axisPosition(std::int32_t value);

class JoystickPosition {
public:
    void apply(const js_event &record);
    // Centred, no button: what a joystick reads when it is not there.
    void centre();
    const JOYINFO &info() const { return info_; }

private:
    JOYINFO info_{CentrePosition, CentrePosition, CentrePosition, 0};
};

} // namespace joystick
