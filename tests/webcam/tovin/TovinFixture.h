// What the webcam's tests share: settings written into the store the program will read, a
// free loopback port, JPEG files opened by the real decoder (djpeg), and the webcam started as
// its own process in a folder of its own, with a settings store, lock and web root of its own.
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>
#include <memory>

namespace tovin_tests {

void writeSetting(const QString &section, const QString &key, const QString &value);
QString readSetting(const QString &section, const QString &key);

// A port nothing listens on at this moment.
bool listensOn(quint16 port);

// The picture as djpeg decodes it; null when djpeg refuses the file.
QImage decodeJpeg(const QString &path);
QImage decodeJpegBytes(const QByteArray &bytes);

// Runs a command to its end; its standard output, or nothing when it failed.
QByteArray runCommand(const QString &program, const QStringList &arguments,
                      int *exitCode = nullptr);

// A live directory of the test's own: notes the request target of every GET it receives and
// answers each with an empty page.
class RecordingHttpServer {
public:
    RecordingHttpServer();
    QString hostAndPort() const;
    const QStringList &targets() const { return targets_; }

private:
    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> buffer_;
    QStringList targets_;
};

enum class FirstRun { Done, Pending };

// The webcam as a process: started in its own folder with its own settings store (where the
// test writes its settings first), the test card, offscreen, first run done unless asked.
class TovinProcess {
public:
    explicit TovinProcess(FirstRun firstRun = FirstRun::Done);
    ~TovinProcess();

    QString folder() const { return folder_.path(); }
    QString file(const QString &name) const { return folder_.file(name); }
    QString configFolder() const { return folder_.file(QStringLiteral("config")); }
    // Points this process's settings store at the webcam's, for writeSetting().
    void useItsSettings() const;

    // Shows its windows on an X display (":N") instead of offscreen; before start().
    void useDisplay(const QString &display);
    void start(const QStringList &arguments = {});
    // Waits for the process to end by itself; its exit code, or -1 when it did not end.
    int waitForEnd(int timeoutMs = 15000);
    // Asks it to end as the desktop would (SIGTERM, or the signal given) and waits for it.
    int terminate(int signal = SIGTERM);
    // Whether it ended by itself rather than by a crash.
    bool endedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
    void kill();
    QProcess &process() { return process_; }

private:
    testing_support::TempFolder folder_;
    QProcess process_;
};

} // namespace tovin_tests
