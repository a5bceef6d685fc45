// The simulated telephone modems (build/bin/modempair) for as long as the object lives: one
// pseudo-terminal per number, optionally handed to this process as its COM1, COM2 ...
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace testing_support {

enum class ComPorts { Leave, Assign };

class ModemPairProcess {
public:
    explicit ModemPairProcess(QStringList options = {},
                              QStringList numbers = {QStringLiteral("5550101"),
                                                     QStringLiteral("555-0102")},
                              ComPorts comPorts = ComPorts::Leave);
    ~ModemPairProcess();

    // The port of the modem listed at index (from 0), or of the number with these digits.
    QString path(int index) const { return paths_.value(index); }
    QString pathOfNumber(const QString &digits) const;

    // Stops the exchange until resume, so that what a test does to the ports meanwhile reaches
    // it all in one go, as it may on a loaded machine.
    void pause();
    void resume();
    // The modems are pulled out: every port's device goes away.
    void end();

private:
    QProcess process_;
    QStringList numbers_;
    QStringList paths_;
    ComPorts comPorts_;
    qsizetype portsAssigned_ = 0;
};

// Bytes a line reader of the modem link could take for its own: every byte value, line ends,
// the prompts and the modem's words, then random bytes.
QByteArray awkwardLinkBytes(qsizetype size);

} // namespace testing_support
