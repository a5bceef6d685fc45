#include "tests/support/ChildScenario.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testing_support {

void Findings::expect(bool holds, const std::string &what) {
    if (holds) return;
    std::fprintf(stderr, "not so: %s\n", what.c_str());
    ok = false;
}

void expectPassesInAChildProcess(const std::function<bool()> &scenario) {
    // The test process has threads of its own, which a forked child would be without.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(scenario() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace testing_support
