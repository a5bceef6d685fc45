// The Tindle control library: its one control class, Joystick, and the four registration
// exports hosts and installers call.
#include "controls/joystick/Joystick.h"
#include "platform/com/ComServer.h"

namespace {

com::Dispatch *createJoystick() {
    return new Joystick;
}

com::ServerLibrary
    tindleServer("Tindle", "{D64B9B89-85B8-4B71-B50D-9F14F1D318F2}",
                 {{"Joystick", "{BC7C82DD-0C6C-4892-8391-E683967787E7}", &createJoystick}});

} // namespace

MORVANEL_COM_EXPORTS(tindleServer)
