// The per-user settings store: string values under application, section and key, read with
// a default. Names match without regard to case. One INI-like file per application under
// $XDG_CONFIG_HOME/morvanel/ (or $MORVANEL_CONFIG_HOME), rewritten atomically on each change
// so a crash never leaves half a file; programs saving at the same moment take turns
// (StoreLock.h), so none loses another's values.
#pragma once

#include <QString>

namespace settings {

QString getSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
// Throws basic::RuntimeError when the store cannot be written.
void saveSetting(const QString &application, const QString &section, const QString &key,
                 const QString &value);
void deleteSetting(const QString &application, const QString &section, const QString &key);

// The folder that holds the store's files (and other per-user files beside them).
QString storeFolder();

} // namespace settings
