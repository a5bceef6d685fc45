// Each capture panel's settings in a file of its own beside a state file ("qnsr.qn2.movie",
// ".image", ".multiple" beside "qnsr.qn2", the same beside "qnsr.qn3"). A state file keeps only
// the panel of the mode the studio was in; these keep the others, so what the user set in any
// panel (the FTP server, the stamp colours, the movie's limit) survives a restart in another
// mode. They are written and read at the same moments as their state file. A key that is
// missing leaves its control as it is; restoring a panel never switches the mode nor renames
// the capture file.
#pragma once

#include <QString>
#include <QStringList>

namespace studio {

QStringList panelSettingsFiles(const QString &stateFileName);

// Throws basic::RuntimeError when a file cannot be written whole.
void savePanelSettings(const QString &stateFileName);
// Panel files that do not exist are passed over.
void restorePanelSettings(const QString &stateFileName);

} // namespace studio
