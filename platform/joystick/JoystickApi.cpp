/*
 * Opens a joystick on the first query for it, folds the records waiting since the last query into
 * its kept position and copies that out.
 */
#include "platform/joystick/JoystickApi.h"

#include "platform/joystick/JoystickEventSource.h"
#include "platform/joystick/JoystickPosition.h"

#include <map>

namespace joystick {

namespace {

// A joystick stays open between readings: the device only sends changes.
struct OpenJoystick {
    std::unique_ptr<JoystickEventSource> events;
    JoystickPosition position;
};

std::map<std::uint32_t, OpenJoystick> &openJoysticks() {
    static std::map<std::uint32_t, OpenJoystick> joysticks;
    return joysticks;
}

void readPending(OpenJoystick &joystick) {
    std::vector<js_event> records;
    if (joystick.events->readPending(records) == JoystickEventSource::Status::Gone) {
        // The map entry stays and its null source marks the joystick as missing, so the next
        // joyGetPos opens it again.
        joystick.events.reset();
        return;
    }
    for (const js_event &record : records)
        joystick.position.apply(record);
}

} // namespace

std::uint32_t joyGetPos(std::uint32_t joystickId, JOYINFO &info) {
    OpenJoystick &joystick = openJoysticks()[joystickId];
    if (!joystick.events) joystick.events = openJoystickEvents(joystickId);
    if (joystick.events) readPending(joystick);
    // Reached after a failed opening and after a loss during the read just above, so a button held
    // at that moment does not stay pressed.
    if (!joystick.events) joystick.position.centre();
    info = joystick.position.info();
    return joystick.events ? JOYERR_NOERROR : JOYERR_UNPLUGGED;
}

} // namespace joystick
