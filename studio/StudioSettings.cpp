/*
 * Passes the address held in a SettingKey on to the settings store, with its default on a read. A
 * store error in writeSetting reaches the caller, while the install record takes its values one at
 * a time and passes over errors.
 */
#include "studio/StudioSettings.h"

#include "platform/basic/DateTimeText.h"
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"

namespace studio {

QString readSetting(const SettingKey &setting) {
    return settings::getSetting(setting.application, setting.section, setting.key,
                                setting.defaultValue);
}

void writeSetting(const SettingKey &setting, const QString &value) {
    settings::saveSetting(setting.application, setting.section, setting.key, value);
}

ProgramVersionNumbers programVersion() {
    return {MORVANEL_VERSION_MAJOR, MORVANEL_VERSION_MINOR, MORVANEL_VERSION_REVISION};
}

void writeInstallRecord(const QString &appFolder, const ProgramVersionNumbers &version) {
    // Each value has a resumeNext of its own, so an error ends that one save and the next call
    // still runs.
    const auto write = [](const QString &key, const QString &value) {
        basic::resumeNext([&] {
            settings::saveSetting(StudioSettings::InstallApplication,
                                  StudioSettings::InstallSection, key, value);
        });
    };
    // Version 2 . 1 with revision 7 is stored as "2.1", and the 7 goes to "Build" alone.
    write(QStringLiteral("Version"), QStringLiteral("%1.%2").arg(version.major).arg(version.minor));
    write(QStringLiteral("Build"), QString::number(version.revision));
    write(QStringLiteral("Path"), appFolder);
    write(QStringLiteral("Date"), basic::todayText());
    write(QStringLiteral("Time"), basic::nowTimeText());
}

} // namespace studio
