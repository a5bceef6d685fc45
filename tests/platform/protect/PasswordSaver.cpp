// A program that saves one password as the programs do (sealed for the user, then written to
// the settings store), for the tests that race several of them. It waits until its standard
// input closes, so a test can start many and let them all go at once; a failure is printed as
// the programs would show it and ends it with status 1.
// Usage: protect_password_saver APPLICATION KEY PASSWORD
#include "platform/basic/RuntimeError.h"
#include "platform/protect/DataProtection.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) return 2;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    try {
        const QByteArray sealed = protect::protectBytes(arguments[3].toUtf8());
        settings::saveSetting(arguments[1], QStringLiteral("Passwords"), arguments[2],
                              QString::fromLatin1(sealed.toBase64()));
    } catch (const basic::RuntimeError &error) {
        std::fprintf(stderr, "Run-time error '%d': %s\n", error.number(), error.what());
        return 1;
    }
    return 0;
}
