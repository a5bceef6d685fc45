// Starting other programs and opening documents and web addresses with the user's programs.
// Arguments always travel as a list, never through a shell, so no text a user or a peer
// supplies can become a command.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// Starts program (a name found on PATH, or a path) detached from this process.
bool startProgram(const QString &program, const QStringList &arguments = {});

// A command line as a setting holds it ("hardinfo", "/opt/x/tool --flag"): split into the
// program and its arguments at blanks, double quotes keeping blanks together, then started
// detached, with extraArguments after its own.
bool startCommand(const QString &commandLine, const QStringList &extraArguments = {});

// Opens a file, folder or URL with the program the desktop chooses (the opener command,
// setting "MORVANEL" / "Shell" / "Opener", default "xdg-open"); false when the opener cannot
// be started. Whether some program took the target the opener knows only later: when it ends
// with a failure (xdg-open on a machine with no program for it), whenNothingOpensIt runs, on
// the GUI thread.
bool openDocument(const QString &target, const std::function<void()> &whenNothingOpensIt = {});

} // namespace shell
