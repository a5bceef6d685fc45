// The baby monitor's start and end: the "/BOOT" rule, one instance per user (a lock file in
// the settings folder, taken over from a process that has gone), the main window and the
// hidden modem link window, and UnloadAllForms, which every exit path uses.
#pragma once

#include <QString>

class QLockFile;

namespace monitor {

// Overlay instead of preview in the capture window.
extern bool UseOverlay;

// False for exactly "/BOOT" while PREF/WINDOWSSTART reads 0.
bool BootStartAllowed(const QString &arguments);
// The lock of this user's running instance, or null when another instance holds it.
QLockFile *TakeInstanceLock();
// True when the program runs on (its main window is loaded); false when it ends at once.
bool Main(const QString &arguments);
// The program's designs of the windows it shares with the webcam program, and what they act on.
void ConfigureSharedWindows();
// Every window, the modem link window last. An exit asked for inside an upload or a snapshot
// runs once that step has unwound.
void UnloadAllForms();

} // namespace monitor
