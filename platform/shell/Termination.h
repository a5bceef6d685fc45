// A polite end asked of the process from outside (SIGTERM when the session ends or a
// service manager stops it, SIGHUP when its terminal goes, SIGINT from the terminal):
// delivered on the GUI thread to one handler, so the program closes as a session end would
// and nothing unsaved is lost. Every modal loop open then (message boxes, dialogs, menus)
// ends as a cancel would end it before the handler runs, and any that opens later ends too; so
// do the waits that run a loop of their own (platform/basic/EndRequest.h).
#pragma once

#include <functional>

namespace shell {

void onTerminationRequest(std::function<void()> handler);

} // namespace shell
