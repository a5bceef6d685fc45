/*
 * Reads the configured command and trims it, so a setting of blanks alone counts as none.
 */
#include "platform/shell/SystemInformation.h"

#include "platform/settings/SettingsStore.h"

namespace shell {

QString systemInformationCommand() {
    return settings::getSetting(SystemInformationApp, SystemInformationSection,
                                SystemInformationKey, DefaultSystemInformationCommand)
        .trimmed();
}

} // namespace shell
