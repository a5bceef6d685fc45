// The Grulla control library: its one control class, GraphicBar, and the four registration
// exports hosts and installers call.
#include "controls/levelbar/GraphicBar.h"
#include "platform/com/ComServer.h"

namespace {

com::Dispatch *createGraphicBar() {
    return new GraphicBar;
}

com::ServerLibrary
    grullaServer("Grulla", "{0E353CE3-998C-4892-B432-877E25A70CBF}",
                 {{"GraphicBar", "{3ED34681-EB0B-4799-8F99-1F725DAB35BF}", &createGraphicBar}});

} // namespace

MORVANEL_COM_EXPORTS(grullaServer)
