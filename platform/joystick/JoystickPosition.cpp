/*
 * Maps signed axis values to unsigned positions and folds each record into the stored one, where a
 * field keeps its value until a record changes it.
 */
#include "platform/joystick/JoystickPosition.h"

#include <algorithm>

namespace joystick {

namespace {

constexpr std::int32_t AxisLimit = 32767;
constexpr std::uint32_t PositionLimit = 65535;
constexpr int RecordedButtons = 4;

} // namespace

std::uint32_t axisPosition(std::int32_t value) {
    // Some drivers report -32768 at the far end; it is the same end.
    const auto fromLow =
        static_cast<std::uint64_t>(std::clamp(value, -AxisLimit, AxisLimit) + AxisLimit);
    // -32767 gives 0, 0 gives 32767 * 65535 / 65534 = 32767 with the fraction dropped, and 32767
    // gives 65535. The largest product, 65534 * 65535, is beyond a signed 32-bit integer.
    return static_cast<std::uint32_t>(fromLow * PositionLimit / (2 * AxisLimit));
}

void JoystickPosition::apply(const js_event &record) {
    // With the initial-state flag masked off, the records sent at opening set the position just as
    // later changes do.
    const auto type = static_cast<std::uint8_t>(record.type & ~JS_EVENT_INIT);
    if (type == JS_EVENT_AXIS) {
        const std::uint32_t position = axisPosition(record.value);
        if (record.number == 0) info_.wXpos = position;
        if (record.number == 1) info_.wYpos = position;
        if (record.number == 2) info_.wZpos = position;
    } else if (type == JS_EVENT_BUTTON && record.number < RecordedButtons) {
        const std::uint32_t bit = 1u << record.number;
        info_.wButtons = record.value ? (info_.wButtons | bit) : (info_.wButtons & ~bit);
    }
}

void JoystickPosition::centre() {
    info_ = JOYINFO{CentrePosition, CentrePosition, CentrePosition, 0};
}

} // namespace joystick
