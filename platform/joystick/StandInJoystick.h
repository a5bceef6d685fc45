// The built-in joystick (MORVANEL_JOYSTICK=sim): sticks that exist only in this process, with
// three axes and four buttons, plugged, moved and pressed by the code that drives them. An
// opened stick gets the records a kernel device sends: its whole state on opening, flagged as
// initial, then one record per change; unplugging ends every opening of it.
#pragma once

#include "platform/joystick/JoystickEventSource.h"

namespace joystick {

class StandInJoystick {
public:
    static constexpr std::uint8_t Axes = 3;
    static constexpr std::uint8_t Buttons = 4;

    // A stick at rest (centred, no button) comes into being; one already there stays as it is.
    static void plug(std::uint32_t number);
    // The stick goes, and comes back at rest when plugged again.
    static void unplug(std::uint32_t number);
    // Axis values as the joystick interface gives them, -32767 .. 32767.
    static void moveAxis(std::uint32_t number, std::uint8_t axis, std::int16_t value);
    static void setButton(std::uint32_t number, std::uint8_t button, bool pressed);

    // nullptr while the stick is not plugged in.
    static std::unique_ptr<JoystickEventSource> open(std::uint32_t number);
};

} // namespace joystick
