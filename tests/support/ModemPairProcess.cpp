/*
 * Starts the modem program and reads one line for each modem, its number and its port's path,
 * until READY. With Assign, each path also goes into an environment variable, which the destructor
 * removes again. Those variables belong to the whole process, so two assigning objects alive
 * together would overwrite each other's ports.
 */
#include "tests/support/ModemPairProcess.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

constexpr int StartLimitMs = 30000;

// Indexes count from 0 and the variables from 1, so index 0 gives the name ending in COM1.
QByteArray comVariable(int index) {
    return QStringLiteral("MORVANEL_SERIAL_COM%1").arg(index + 1).toLatin1();
}

// Makes "555-0102" and "5550102" the same number for lookups.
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
    // A loaded machine may take a while to start it; a test must never go on to the real
    // serial ports meanwhile, where a dial would wait for an answer that never comes.
    QDeadlineTimer deadline(StartLimitMs);
    // The one deadline covers the whole start, not each line.
    while (!deadline.hasExpired() &&
           (process_.waitForReadyRead(int(deadline.remainingTime())) || process_.canReadLine())) {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line == QLatin1String("READY")) return;
            // The line splits at its first space, number before and path after. Both lists grow
            // together, so an index in one fits the other, which pathOfNumber relies on.
            numbers_ << digitsOf(line.section(QLatin1Char(' '), 0, 0));
            paths_ << line.section(QLatin1Char(' '), 1);
            if (comPorts_ == ComPorts::Assign) {
                qputenv(comVariable(int(paths_.size()) - 1), paths_.back().toUtf8());
                portsAssigned_ = paths_.size();
            }
        }
    }
    ADD_FAILURE() << "modempair did not start";
    if (comPorts_ == ComPorts::Assign) {
        // Replaces the paths already assigned too, so no variable is left pointing at a modem from
        // the failed start; the count then covers them all for the destructor.
        for (int i = 0; i < numbers.size(); ++i)
            qputenv(comVariable(i), "/nonexistent/modempair-not-started");
        portsAssigned_ = numbers.size();
    }
}

ModemPairProcess::~ModemPairProcess() {
    process_.terminate();
    process_.waitForFinished(3000);
    for (qsizetype i = 0; i < portsAssigned_; ++i)
        qunsetenv(comVariable(int(i)).constData());
}

// An unknown number gives index -1, for which path returns an empty string.
QString ModemPairProcess::pathOfNumber(const QString &digits) const {
    return path(int(numbers_.indexOf(digitsOf(digits))));
}

void ModemPairProcess::pause() {
    ::kill(pid_t(process_.processId()), SIGSTOP);
}

void ModemPairProcess::resume() {
    ::kill(pid_t(process_.processId()), SIGCONT);
}

// Killed outright, so the program has no chance to close its lines in order; the kernel closes its
// ends of the pseudo-terminals.
void ModemPairProcess::end() {
    process_.kill();
    process_.waitForFinished(3000);
}

QByteArray awkwardLinkBytes(qsizetype size) {
    QByteArray pattern;
    for (int i = 0; i < 256; ++i)
        pattern += char(i);
    pattern += "\r\nCOMMAND>\rRING\r\nSENDBLOCK\nNO CARRIER\r\nPASSWORD>\r\n-END OF DIR-\r";
    // The fixed pattern comes first, so a small size gets only its start: 100 gives the bytes 0 to
    // 99 and none of the words.
    QByteArray bytes = pattern + randomBytes(size);
    bytes.truncate(size);
    return bytes;
}

} // namespace testing_support
