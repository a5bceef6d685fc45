// The texts of the baby monitor's snapshots and tray icon: the caption macros "&DATE", "&TIME"
// and "&NEXT" (any case, each replaced once where it stands) and the tray tip.
#pragma once

#include <QDateTime>
#include <QString>

namespace monitor {

// The caption with its macros expanded at that moment; "&NEXT" is the schedule's next time
// worked out from the settings now.
QString ExpandTextMacros(const QString &text, const QDateTime &now);

// The program's title, "," and the message: "Ready" gives "Nidora,Ready".
QString TrayTipText(const QString &message);

} // namespace monitor
