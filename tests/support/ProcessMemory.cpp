/*
 * Takes single figures from the kernel's status file and turns them into bytes. The file is read
 * anew for each call, so figures from different moments can be compared.
 */
#include "tests/support/ProcessMemory.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>

namespace testing_support {

namespace {

// A figure of /proc/self/status, given there in kB; 0 where there is none.
qint64 statusFigure(const char *name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // "VmRSS:    5120 kB" leaves "5120 kB" once name and blanks are gone, and its first word times
    // 1024 gives 5242880.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ')[0].toLongLong() * 1024;
    return 0;
}

} // namespace

qint64 residentBytes() {
    return statusFigure("VmRSS:");
}

qint64 peakResidentBytes() {
    return statusFigure("VmHWM:");
}

qint64 addressSpaceBytes() {
    return statusFigure("VmSize:");
}

// Settled when compiling. The __has_feature test is nested because a compiler without it could not
// parse the call.
bool runsUnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

void printResidentFigures(qint64 startBytes, qint64 peakBytes) {
    // Shifting by 20 gives whole megabytes, rounded down.
    std::fprintf(stderr, "resident: %lld MB at the start, %lld MB at the peak\n", startBytes >> 20,
                 peakBytes >> 20);
}

} // namespace testing_support
