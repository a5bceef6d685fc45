#include "tests/support/ModemPairProcess.h"

#include "tests/support/TestSupport.h"

#include <csignal>

namespace testing_support {

namespace {

QByteArray comVariable(int index) {
    return QStringLiteral("MORVANEL_SERIAL_COM%1").arg(index + 1).toLatin1();
}

QString digitsOf(QString number) {
    number.remove(QLatin1Char('-'));
    return number;
}

} // namespace

ModemPairProcess::ModemPairProcess(QStringList options, QStringList numbers, ComPorts comPorts)
    : comPorts_(comPorts) {
    process_.setProgram(programPath(QStringLiteral("modempair")));
    process_.setArguments(options + numbers);
    process_.start();
    while (process_.waitForReadyRead(5000) || process_.canReadLine()) {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line == QLatin1String("READY")) return;
            numbers_ << digitsOf(line.section(QLatin1Char(' '), 0, 0));
            paths_ << line.section(QLatin1Char(' '), 1);
            if (comPorts_ == ComPorts::Assign)
                qputenv(comVariable(int(paths_.size()) - 1), paths_.back().toUtf8());
        }
    }
}

ModemPairProcess::~ModemPairProcess() {
    process_.terminate();
    process_.waitForFinished(3000);
    if (comPorts_ == ComPorts::Assign)
        for (int i = 0; i < paths_.size(); ++i)
            qunsetenv(comVariable(i).constData());
}

QString ModemPairProcess::pathOfNumber(const QString &digits) const {
    return path(int(numbers_.indexOf(digitsOf(digits))));
}

void ModemPairProcess::pause() {
    ::kill(pid_t(process_.processId()), SIGSTOP);
}

void ModemPairProcess::resume() {
    ::kill(pid_t(process_.processId()), SIGCONT);
}

void ModemPairProcess::end() {
    process_.kill();
    process_.waitForFinished(3000);
}

QByteArray awkwardLinkBytes(qsizetype size) {
    QByteArray pattern;
    for (int i = 0; i < 256; ++i)
        pattern += char(i);
    pattern += "\r\nCOMMAND>\rRING\r\nSENDBLOCK\nNO CARRIER\r\nPASSWORD>\r\n-END OF DIR-\r";
    QByteArray bytes = pattern + randomBytes(size);
    bytes.truncate(size);
    return bytes;
}

} // namespace testing_support
