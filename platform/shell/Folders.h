// Where Windows conventions put things, on Linux: Windows-style paths ("\" separators, a
// drive root) become paths under the user's home folder, the Windows folder becomes
// $XDG_DATA_HOME/morvanel, TEMP becomes $TMPDIR or /tmp.
#pragma once

#include <QString>

namespace shell {

// "c:\morvanel.avi" -> "<home>/morvanel.avi"; "D:\Video\a.avi" -> "<home>/Video/a.avi";
// other paths only have their "\" turned into "/". Every drive letter is the home folder:
// there is one per-user place to put files, as a drive root was.
QString nativePath(const QString &windowsPath);

// The folder the programs' own platform files live in; created on first use.
QString windowsFolder();
// The folder with a "/" at its end, as callers append a file name to it directly.
QString withTrailingSlash(QString folder);
QString tempFolder();

} // namespace shell
