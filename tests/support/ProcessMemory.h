// This process's memory as the kernel counts it (/proc/self/status), for the tests that hold
// what a scenario costs to a budget.
#pragma once

#include <QtGlobal>

namespace testing_support {

qint64 residentBytes();     // in memory now
qint64 peakResidentBytes(); // the most ever in memory at once
qint64 addressSpaceBytes(); // all the process has reserved, in memory or not

// Under AddressSanitizer the figures tell little of the code's own cost: its allocator keeps
// memory of its own and reserves far more address space than any limit could allow.
bool runsUnderAddressSanitizer();

// Prints the resident figures at a scenario's start and at its peak, for the test's log.
void printResidentFigures(qint64 startBytes, qint64 peakBytes);

} // namespace testing_support
