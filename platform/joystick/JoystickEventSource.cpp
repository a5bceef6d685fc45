/*
 * Reads the environment anew at each call, so a changed variable takes effect at the next opening
 * and leaves joysticks already open on their source.
 */
#include "platform/joystick/JoystickEventSource.h"

#include "platform/joystick/JoystickDevice.h"
#include "platform/joystick/StandInJoystick.h"

#include <QString>

namespace joystick {

std::unique_ptr<JoystickEventSource> openJoystickEvents(std::uint32_t number) {
    const bool standIn =
        qEnvironmentVariable("MORVANEL_JOYSTICK").trimmed().compare("sim", Qt::CaseInsensitive) ==
        0;
    if (!standIn) return JoystickDevice::open(QStringLiteral("/dev/input/js%1").arg(number));
    const QString fifo = qEnvironmentVariable("MORVANEL_JOYSTICK_FIFO");
    // Other numbers stay on the in-process sticks even when a FIFO is named.
    if (number == 0 && !fifo.isEmpty()) return JoystickDevice::open(fifo);
    return StandInJoystick::open(number);
}

} // namespace joystick
