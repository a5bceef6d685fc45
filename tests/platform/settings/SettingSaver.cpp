// A program that saves one setting, for the tests that race several of them. It waits until
// its standard input closes, so a test can start many and let them all go at once; a failure
// is printed and ends it with status 1.
// Usage: settings_saver APPLICATION SECTION KEY VALUE
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5) return 2;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    try {
        settings::saveSetting(arguments[1], arguments[2], arguments[3], arguments[4]);
    } catch (const basic::RuntimeError &error) {
        std::fprintf(stderr, "Run-time error '%d': %s\n", error.number(), error.what());
        return 1;
    }
    return 0;
}
