// The racers' side of raceTogether (TestSupport.h): the small programs the tests race do one
// step each, all at the same moment.
#pragma once

#include <QStringList>
#include <functional>

namespace testing_support {

// Waits until standard input closes, then runs step with the program's arguments, its own name
// first. A run-time error is printed as the programs would show it. The program's exit status:
// 2 when it was not given argumentCount arguments, 1 when step failed, 0 otherwise.
int runRacingStep(int argc, char **argv, int argumentCount,
                  const std::function<void(const QStringList &arguments)> &step);

} // namespace testing_support
