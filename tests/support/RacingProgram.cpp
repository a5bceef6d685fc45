/*
 * Holds a small program back until its standard input ends, then runs its one step and turns the
 * outcome into an exit status.
 */
#include "tests/support/RacingProgram.h"

#include "platform/basic/RuntimeError.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

namespace testing_support {

int runRacingStep(int argc, char **argv, int argumentCount,
                  const std::function<void(const QStringList &arguments)> &step) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's own name is in the list, hence the one more.
    if (arguments.size() != argumentCount + 1) return 2;
    std::string ignored;
    // Lines that arrive are dropped; only the end of input releases the step.
    while (std::getline(std::cin, ignored)) {
    }
    try {
        step(arguments);
    } catch (const basic::RuntimeError &error) {
        std::fprintf(stderr, "Run-time error '%d': %s\n", error.number(), error.what());
        return 1;
    }
    return 0;
}

} // namespace testing_support
