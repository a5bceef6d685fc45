// Helpers every test group shares: temporary folders, files, and where the build put things.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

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

} // namespace testing_support
