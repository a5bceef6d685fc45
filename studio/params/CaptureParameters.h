// Capture parameter files bound to the studio: the set-up is collected from StudioGlobals, the
// main window's controls and the capture window into a CaptureParameters record and written
// (CaptureParameterFile), and a file read back is applied through the same controls, so their
// click and change handlers run, through the mode switches (CaptureModes) and through
// VideoScreen's overlay and preview. Callers: the main window's File menu, load and close, and
// VideoScreen's connection and disconnection (the state files "qnsr.qn2" and "qnsr.qn3").
#pragma once

#include "studio/params/CaptureParameterFile.h"

#include <QString>

namespace studio {

CaptureParameters collectCaptureParameters();
// Applies the record in the order the file's keys are read; a record without a capture mode
// stops after the automatic-start countdown.
void applyCaptureParameters(const CaptureParameters &parameters);

// Throws basic::RuntimeError when the file cannot be written whole.
void SaveCaptureParameters(const QString &fileName);
// A missing file applies the default set-up. A stored FTP password this user cannot unprotect
// is told in a message box; the password then stays empty.
void LoadCaptureParameters(const QString &fileName);

// How a state file that cannot be written is told: a message box, or only the log while the
// desktop session ends and nobody may answer a box.
enum class StateFileReport { MessageBox, LogOnly };

// Reads a state file with the panel files beside it (PanelSettings).
void loadStateFile(const QString &fileName);

// Writes a state file, and the panel files beside it, on the way out of a connection or of the
// studio. A failure is told once for each file until a write of it succeeds again, and never stops
// the caller.
void saveStateFile(const QString &fileName, StateFileReport report = StateFileReport::MessageBox);

} // namespace studio
