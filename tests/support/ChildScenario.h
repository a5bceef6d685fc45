// Scenarios that run in a child process of their own, so the limits they lower and the memory
// they measure touch no other test: each thing one finds wrong is told on the child's standard
// error, and its exit code tells the test whether it found anything.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// What a scenario has found wrong so far.
struct Findings {
    bool ok = true;
    void expect(bool holds, const std::string &what); // tells what should hold when it does not
};

// Runs scenario in a child process; the test fails unless the scenario ends finding nothing
// wrong.
void expectPassesInAChildProcess(const std::function<bool()> &scenario);

} // namespace testing_support
