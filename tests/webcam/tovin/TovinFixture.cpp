/*
 * Runs the webcam as a child process in a temporary folder and lets the test read and write the
 * settings that child uses. Both sides find the store through MORVANEL_CONFIG_HOME: the child gets
 * it in its own environment, while the test process changes its own variable to choose which store
 * writeSetting and readSetting reach. Settings are therefore written after useItsSettings and
 * before start. The test then watches the kernel's socket table for the port and ends the child by
 * signal. Small helpers record HTTP requests and decode JPEG files through an external command.
 */
#include "tests/webcam/tovin/TovinFixture.h"

#include "common/programsettings/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <csignal>

namespace tovin_tests {

void writeSetting(const QString &section, const QString &key, const QString &value) {
    programsettings::WriteSetting(QStringLiteral("VELSTRO"), section, key, value);
}

// The default "<missing>" lets a test tell an absent key from one stored with an empty value.
QString readSetting(const QString &section, const QString &key) {
    return programsettings::ReadSetting(QStringLiteral("VELSTRO"), section, key,
                                        QStringLiteral("<missing>"));
}

bool listensOn(quint16 port) {
    // Read from the kernel's table, not by connecting: a connection tried while nothing
    // listens yet can be given the port itself as its own and so block the program's listen.
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    // A listener on an IPv6 socket, even one that takes IPv4 clients too, is listed only in tcp6.
    // A table that cannot be opened is passed over.
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // The ports are in hexadecimal: 8080 is looked for as ":1F90", at the end of the local
            // address. Collapsing the padding first keeps the field positions steady.
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl, local address, remote address, state ("0A" is listening)
            if (fields.size() > 3 && fields[1].endsWith(wanted) && fields[3] == "0A") return true;
        }
    }
    return false;
}

RecordingHttpServer::RecordingHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *client = server_.nextPendingConnection()) {
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                buffer_[client] += client->readAll();
                if (!buffer_[client].contains("\r\n\r\n")) return;
                // The second word of the request line is the target: "GET /a.jpg HTTP/1.0" gives
                // "/a.jpg".
                targets_ << QString::fromLatin1(buffer_[client].split(' ').value(1));
                client->write("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
                // The close waits until the answer just written has gone out.
                client->disconnectFromHost();
            });
            // The socket is still emitting this signal, so it may only be deleted later, from the
            // event loop.
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

QString RecordingHttpServer::hostAndPort() const {
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}

QByteArray runCommand(const QString &program, const QStringList &arguments, int *exitCode) {
    QProcess process;
    process.start(program, arguments);
    const bool ended = process.waitForFinished(30000);
    // The code -1 stands for a command that did not start or did not end within 30 seconds. It
    // also lets a caller tell failure from a command that succeeded without printing, since both
    // return nothing.
    if (exitCode) *exitCode = ended ? process.exitCode() : -1;
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

QImage decodeJpeg(const QString &path) {
    // djpeg writes a binary PPM that Qt reads without its own JPEG decoder.
    const QByteArray ppm = runCommand(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
    if (ppm.isEmpty()) return {};
    return QImage::fromData(ppm, "PPM");
}

QImage decodeJpegBytes(const QByteArray &bytes) {
    QTemporaryFile file;
    if (!file.open()) return {};
    file.write(bytes);
    // Closing flushes the bytes so that djpeg sees them. The file itself stays on disk until the
    // QTemporaryFile goes out of scope, after the decoding.
    file.close();
    return decodeJpeg(file.fileName());
}

TovinProcess::TovinProcess(FirstRun firstRun) {
    QDir(folder()).mkpath(QStringLiteral("config"));
    QDir(folder()).mkpath(QStringLiteral("public_html"));
    testing_support::writeFile(file(QStringLiteral("public_html/index.html")),
                               "<html><body>webcam</body></html>");
    // Needed before the write below, which would otherwise land in whichever store was chosen
    // last.
    useItsSettings();
    if (firstRun == FirstRun::Done)
        writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("NO"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), configFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MORVANEL_CAPTURE_DRIVERS"), QStringLiteral("testcard"));
    // The process keeps its own copy, so a later useItsSettings on another TovinProcess does not
    // move this child's store.
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(folder());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// A test that stops at a failed assertion can leave the webcam running. It is ended here, before
// the members go and the folder with them.
TovinProcess::~TovinProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void TovinProcess::useItsSettings() const {
    // The variable belongs to the whole test process, so the last call wins; constructing another
    // TovinProcess also redirects it.
    qputenv("MORVANEL_CONFIG_HOME", configFolder().toUtf8());
}

void TovinProcess::useDisplay(const QString &display) {
    QProcessEnvironment environment = process_.processEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process_.setProcessEnvironment(environment);
}

void TovinProcess::start(const QStringList &arguments) {
    process_.start(testing_support::programPath(QStringLiteral("tovin")), arguments);
    process_.waitForStarted(10000);
}

// Also gives -1 for a process already known to have ended, because waitForFinished returns false
// when nothing is running.
int TovinProcess::waitForEnd(int timeoutMs) {
    if (!process_.waitForFinished(timeoutMs)) return -1;
    return process_.exitCode();
}

// QProcess::terminate can send only SIGTERM, so the signal goes out directly to allow SIGINT as
// well.
int TovinProcess::terminate(int signal) {
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    return waitForEnd();
}

// The child gets no chance to clean up, which is how a test imitates a crash. Waiting for its end
// lets the same object be started again.
void TovinProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

} // namespace tovin_tests
