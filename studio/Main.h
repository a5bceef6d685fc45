// The studio's start: fixes the program folder, sets the shared state's defaults, reads the
// settings, shows the splash window until it closes itself, writes the install record and
// shows the main window. Each step that fails is skipped; the start always goes on.
#pragma once

#include <QString>
#include <cstdint>

namespace studio {

void Main();

// The end of the session asked for from outside (a termination request): the main window
// closes as at the end of a desktop session, and the program with it. A step that holds the
// main window open meanwhile (a recompression) asks again once it is over.
void EndSession();

// The steps of Main, in their order.
void FixProgramFolder(const QString &currentDirectory);
void SetStartDefaults();
void ReadSettingsBeforeSplash();
void ShowSplash();
void ReadSettingsAfterSplash();
void ShowMainWindow();

// The folder with one "/" appended unless it already ends in one.
QString AppFolderOf(const QString &currentDirectory);

// A numeric setting rounded half to even; a value too large for its field gives the
// setting's default instead of leaving the field at 0.
std::int16_t MotionSensitivitySetting();
std::int32_t JpegQualitySetting();

// The program's whole command line (arguments joined by blanks), as the runtime gives it to
// the program.
void setCommandLine(const QString &commandLine);
QString CommandLine();
// The help file named at start (in the start folder), and the one Help opens: that one, else
// the copy beside the program; empty when there is neither.
QString HelpFile();
QString FindHelpFile();
// A file that ships with the studio (its help page, its codec descriptions), given as its path
// in the start folder: that copy, else the one of the same name beside the program; empty when
// there is neither.
QString FindShippedFile(const QString &startFolderCopy);

} // namespace studio
