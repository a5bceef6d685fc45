// The system information program: a command named by a per-user setting ("MORVANEL" /
// "SystemInformation" / "Command"), so finding it never needs administrator rights.
// Debian's "hardinfo" is the default; an empty setting means there is none.
#pragma once

#include <QString>

namespace shell {

const QString SystemInformationApp = QStringLiteral("MORVANEL");
const QString SystemInformationSection = QStringLiteral("SystemInformation");
const QString SystemInformationKey = QStringLiteral("Command");
const QString DefaultSystemInformationCommand = QStringLiteral("hardinfo");

// The command line, or "" when none is configured.
QString systemInformationCommand();

} // namespace shell
