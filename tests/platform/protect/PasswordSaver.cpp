// A program that saves one password as the programs do (sealed for the user, then written to
// the settings store), for the tests that race several of them.
// Usage: protect_password_saver APPLICATION KEY PASSWORD
#include "platform/protect/DataProtection.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/RacingProgram.h"

int main(int argc, char **argv) {
    return testing_support::runRacingStep(argc, argv, 3, [](const QStringList &arguments) {
        const QByteArray sealed = protect::protectBytes(arguments[3].toUtf8());
        settings::saveSetting(arguments[1], QStringLiteral("Passwords"), arguments[2],
                              QString::fromLatin1(sealed.toBase64()));
    });
}
