// The Sorbeck control library (type library Ulmatt): the update control Update and its HTTP
// downloader ctlWSDownloader, and the four registration exports hosts and installers call.
#include "controls/update/Update.h"
#include "controls/update/ctlWSDownloader.h"
#include "platform/com/ComServer.h"

namespace {

com::Dispatch *createUpdate() {
    return new Update;
}

com::Dispatch *createDownloader() {
    return new ctlWSDownloader;
}

com::ServerLibrary sorbeckServer(
    "Ulmatt", "{3B8E5A14-9C2F-4D71-B6E0-5A17C3D92F48}",
    {{"Update", "{C71D0E92-4A3B-4F85-9E26-1B7F4C8A5D03}", &createUpdate},
     {"ctlWSDownloader", "{5E2A9F47-B18C-4C3D-A6F1-7D30E95B2C84}", &createDownloader}});

} // namespace

MORVANEL_COM_EXPORTS(sorbeckServer)
