// A program that saves one setting, for the tests that race several of them.
// Usage: settings_saver APPLICATION SECTION KEY VALUE
#include "platform/settings/SettingsStore.h"
#include "tests/support/RacingProgram.h"

int main(int argc, char **argv) {
    return testing_support::runRacingStep(argc, argv, 4, [](const QStringList &arguments) {
        settings::saveSetting(arguments[1], arguments[2], arguments[3], arguments[4]);
    });
}
