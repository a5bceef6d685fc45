// Helpers every test group shares: temporary folders, files, and where the build put things.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace testing_support {

// A fresh folder removed when the object goes.
class TempFolder {
public:
    TempFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

QString buildDir();                          // the CMake build folder (MORVANEL_BUILD_DIR)
QString sourceDir();                         // the source tree (MORVANEL_SOURCE_DIR)
QString programPath(const QString &program); // buildDir()/bin/program

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Bytes no compression or line ending can hide a fault in, for uploads and copies.
QByteArray randomBytes(qsizetype size);

// Lets events run until done() holds or the time is up; done()'s last answer.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000);

// A TCP socket listening on 127.0.0.1 at a port the system chose, for peers a test plays
// itself; the caller closes the descriptor.
struct LoopbackListener {
    int descriptor = -1;
    quint16 port = 0;
};
LoopbackListener listenOnLoopback(int backlog);

// Points the settings store at a fresh folder for the rest of the process.
void isolateSettings();

// Races of programs against each other: one process of `program` for each argument list, in
// this process's environment, each held at its start until its standard input closes (the
// racing programs of the tests wait for that: RacingProgram.h), all let go at once once all are
// running. Each one's exit code (-1 when it crashed or did not end within a minute) and error
// output, in order.
struct RaceOutcome {
    int exitCode = -1;
    QByteArray errorOutput;
};
std::vector<RaceOutcome> raceTogether(const QString &program,
                                      const std::vector<QStringList> &argumentLists);

} // namespace testing_support
