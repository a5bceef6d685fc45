// The baby monitor's settings tree: every key under the application "Nidora", read at the
// moment of use with the default of the reading site, numbers through LeadingNumber and
// SignedNumberText, passwords sealed for the user. A few keys have two defaults: the settings
// dialog shows the first, the code that uses the value reads the second, until the dialog has
// been confirmed once and stored what it showed.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace monitor {

inline const QString MonitorApplication = QStringLiteral("Nidora");

// The title of every box, the tray tip, the window and the link's VER reply.
inline QString ProgramTitle() {
    return QStringLiteral("Morvanel Nidora");
}
// The legal text of the program's version information, shown once start-up is over.
QString LegalNotice();

QString ReadMonitorSetting(const QString &section, const QString &key, const QString &defaultValue);
// Goes on when the store refuses the write: the value is simply not kept.
void WriteMonitorSetting(const QString &section, const QString &key, const QString &value);
double MonitorNumber(const QString &section, const QString &key, const QString &defaultValue);
// Flags are on when their number is exactly 1 ("2" is off).
bool MonitorFlag(const QString &section, const QString &key, const QString &defaultValue);

// Who reads a key: the settings dialog, or the code that uses the value.
enum class ReadSite { Dialog, Use };

struct KeyDefaults {
    QString section;
    QString key;
    QString dialog;
    QString use;
};

// The keys with a fixed default (the ones computed at the reading site, such as the window
// place, the archive folder or the schedule's date, are not listed).
const std::vector<KeyDefaults> &MonitorKeyDefaults();
// The default of a listed key at that site; a key not listed gives "".
QString MonitorDefault(const QString &section, const QString &key, ReadSite site);
// Reads a listed key with the site's default.
QString ReadMonitorKey(const QString &section, const QString &key, ReadSite site);

// PREF/PASSWORD: "" when none is set, nothing when the stored value cannot be opened by this
// user (never to be taken for an empty password).
std::optional<QString> ReadMonitorPassword();

} // namespace monitor
