// The webcam's start and end: Main checks the "/BOOT" start and the one instance a user may
// run, shows the splash until it closes itself, shows the main window and, on the first run,
// the settings dialog; UnloadAllForms closes the program's nine windows in their fixed order,
// the main window among them.
#pragma once

#include <QString>

class QLockFile;

namespace webcam {

// Whether a start with these arguments (the command line after the program path, joined by
// blanks) may go on: a start with exactly "/BOOT" only when PREF/WINDOWSSTART is not 0.
bool BootStartAllowed(const QString &arguments);

// Takes the per-user lock in the settings folder (a lock left by a process that has ended is
// taken over); null when another instance holds it.
QLockFile *TakeInstanceLock();

// The webcam's designs of the about box, splash and tray menu, for their default instances.
void DescribeSmallWindows();
// The first-run box and settings dialog when FT/FIRSTTIME is exactly "YES"; "NO" afterwards
// whatever the dialog's outcome.
void FirstRun();

// False when the process is to end at once, without a window.
bool Main(const QString &arguments);

void UnloadAllForms();

} // namespace webcam
