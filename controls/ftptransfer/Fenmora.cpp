// The Fenmora control library: its one control class, FTPTransfer, and the four registration
// exports hosts and installers call.
#include "controls/ftptransfer/FTPTransfer.h"
#include "platform/com/ComServer.h"

namespace {

com::Dispatch *createFTPTransfer() {
    return new FTPTransfer;
}

com::ServerLibrary
    fenmoraServer("Fenmora", "{6F1C2B7A-3D55-4E0B-9A61-2C7E8F4D1A90}",
                  {{"FTPTransfer", "{A4E3D9C1-7B28-4F6A-8E15-93C0B2D4F6E7}", &createFTPTransfer}});

} // namespace

MORVANEL_COM_EXPORTS(fenmoraServer)
