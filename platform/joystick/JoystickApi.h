// The multimedia joystick call the controls make (joyGetPos) and its position record, over
// the Linux joystick interface: /dev/input/js<n>, read without blocking.
//
// Where the records come from is chosen at each opening by MORVANEL_JOYSTICK:
// - unset (or anything but "sim"): the device /dev/input/js<n>;
// - "sim": the built-in stand-in (StandInJoystick.h), moved in process by the code that drives
//   it; when MORVANEL_JOYSTICK_FIFO names a FIFO (or a file), joystick 0 of the stand-in reads
//   it instead, so another process can drive a whole program. The FIFO carries the kernel's
//   own 8-byte records, struct js_event in the machine's byte order (u32 time in ms, s16
//   value, u8 type, u8 number; type 1 button, 2 axis, 0x80 added for the state at opening),
//   e.g. from Python: os.write(fd, struct.pack("=IhBB", 0, 1, 1, 0)) presses the first button.
//   A writer that closes the FIFO leaves the joystick as it was; removing the FIFO unplugs it.
#pragma once

#include <cstdint>

namespace joystick {

// The position record: axes 0 (left, top) to 65535, centre 32767; the first four buttons as
// the bits JOY_BUTTON1 to JOY_BUTTON4.
struct JOYINFO {
    std::uint32_t wXpos;
    std::uint32_t wYpos;
    std::uint32_t wZpos;
    std::uint32_t wButtons;
};

constexpr std::uint32_t JOY_BUTTON1 = 1;
constexpr std::uint32_t JOY_BUTTON2 = 2;
constexpr std::uint32_t JOY_BUTTON3 = 4;
constexpr std::uint32_t JOY_BUTTON4 = 8;

constexpr std::uint32_t JOYERR_NOERROR = 0;
constexpr std::uint32_t JOYERR_UNPLUGGED = 167;

constexpr std::uint32_t CentrePosition = 32767;

// Fills info with the joystick's position now. A joystick that is missing or was unplugged
// reads centred with no button pressed and returns JOYERR_UNPLUGGED; every call tries to open
// it again, so it comes back once it is plugged in.
std::uint32_t joyGetPos(std::uint32_t joystickId, JOYINFO &info);

} // namespace joystick
