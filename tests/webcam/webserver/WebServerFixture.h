// Shared by the web server's tests: where the fixture web root and rights files are, a copy of
// the web root that a test may change, and waiting with a deadline.
#pragma once

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <functional>

namespace webserver_tests {

inline QString fixtureFolder(const QString &name) {
    return testing_support::sourceDir() + QStringLiteral("/tests/fixtures/webserver/") + name +
           QLatin1Char('/');
}

using testing_support::waitUntil;

// How long a test waits for what a working server does at once, however loaded the machine:
// the sanitizer build on a busy machine, or beside a crowd test that has used up the system's
// memory for connections, whose dropped packets wait seconds for their next try meanwhile.
// Only a server that is wrong misses it.
constexpr int LoadedMachineDeadlineMs = 45000;

// A writable copy of the fixture web root inside a temporary folder: <temp>/www/.
class WebRootCopy {
public:
    WebRootCopy() { copyFolder(fixtureFolder(QStringLiteral("www")), www()); }
    QString www() const { return temp_.file(QStringLiteral("www")) + QLatin1Char('/'); }
    QString outside(const QString &name) const { return temp_.file(name); }

private:
    static void copyFolder(const QString &from, const QString &to) {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QString &name : source.entryList(QDir::Files))
            QFile::copy(source.filePath(name), to + name);
        for (const QString &name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            copyFolder(source.filePath(name) + QLatin1Char('/'), to + name + QLatin1Char('/'));
    }

    testing_support::TempFolder temp_;
};

} // namespace webserver_tests
