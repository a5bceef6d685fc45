// The Halvane control library: its one control class, MorvanelVideoEngine, and the four
// registration exports hosts and installers call.
#include "engine/MorvanelVideoEngine.h"
#include "platform/com/ComServer.h"

namespace {

com::Dispatch *createMorvanelVideoEngine() {
    return new MorvanelVideoEngine;
}

com::ServerLibrary halvaneServer("Halvane", "{3B8E5F12-6C4A-4D97-B0E3-7A21C9F05D68}",
                                 {{"MorvanelVideoEngine", "{C7D2A940-1E5B-4F38-9C66-0B4E8A3F7D15}",
                                   &createMorvanelVideoEngine}});

} // namespace

MORVANEL_COM_EXPORTS(halvaneServer)
