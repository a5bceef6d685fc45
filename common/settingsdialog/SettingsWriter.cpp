/*
 * Sends each setting to the store through run, which catches a failure, counts it and keeps the
 * text of the first one. The callers see no exception and go on to the next key, so they must ask
 * failed() once the writes are over.
 */
#include "common/settingsdialog/SettingsWriter.h"

#include "common/programsettings/ProgramSettings.h"
#include "platform/basic/RuntimeError.h"

namespace settingsdialog {

void SettingsWriter::run(const QString &section, const QString &key,
                         const std::function<void()> &step) {
    try {
        step();
    } catch (const basic::RuntimeError &error) {
        // The count is raised on every failure, but the old value is 0 just once, so later
        // failures never replace the first message. It reads like "MODEM/COM: " followed by the
        // reason.
        if (failures_++ == 0) firstFailure_ = section + "/" + key + ": " + error.description();
    } catch (const std::exception &error) {
        if (failures_++ == 0)
            firstFailure_ = section + "/" + key + ": " + QString::fromLocal8Bit(error.what());
    }
}

void SettingsWriter::write(const QString &section, const QString &key, const QString &value) {
    run(section, key, [&] { programsettings::WriteSetting(application_, section, key, value); });
}

void SettingsWriter::writeNumber(const QString &section, const QString &key, double number) {
    write(section, key, programsettings::SignedNumberText(number));
}

void SettingsWriter::writeProtected(const QString &section, const QString &key,
                                    const QString &plain) {
    run(section, key,
        [&] { programsettings::WriteProtectedSetting(application_, section, key, plain); });
}

} // namespace settingsdialog
