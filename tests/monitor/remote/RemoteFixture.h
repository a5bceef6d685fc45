// What the link window tests share: the simulated modem pair on pseudo-terminals (COM1 and
// COM2 of this process), a settings tree and an archive folder per monitor, and hosts that
// record the snapshots asked of them.
#pragma once

#include "monitor/remote/Remote.h"
#include "tests/support/ModemPairProcess.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

namespace remotetest {

class Modems : public testing_support::ModemPairProcess {
public:
    explicit Modems(QStringList options = {})
        : ModemPairProcess(std::move(options), {"5550101", "555-0102"},
                           testing_support::ComPorts::Assign) {}
};

// A serial device as the user's machine names it, given to this process as its COM<n>: a link
// the test points at a simulated modem's port, and takes away when the modem is pulled out, so
// that nothing opens the port again while the modem is gone.
class DeviceLink {
public:
    explicit DeviceLink(int comIndex);
    ~DeviceLink();
    void pointAt(const QString &port);
    void remove();

private:
    testing_support::TempFolder folder_;
    QString path_;
    QByteArray variable_;
};

// The link window tests answer every box through the dialog seam: a real box that shows
// (the port held by another program, for one) would hold the test until CTest's time-out, so it
// is closed at once and the test fails saying what it said.
class UnansweredBoxes {
public:
    UnansweredBoxes();

private:
    QTimer watch_;
};

// One baby monitor's side: its settings tree, archive, host and window.
class Monitor {
public:
    Monitor(const QString &application, int comIndex);
    ~Monitor();
    void set(const QString &section, const QString &key, const QString &value);
    void load();
    monitor::Remote &remote() { return *remote_; }
    // The window from here on goes away when it is closed, as the program's windows do.
    monitor::Remote *deletedOnClose();
    QString status() const { return remote_->ModemStatus->Caption(); }
    QStringList list() const;

    testing_support::TempFolder archive;
    int snapshots = 0;
    // Added to the steady clock, so tests can let limits pass without waiting for them.
    std::shared_ptr<std::atomic<long long>> clockOffsetMs =
        std::make_shared<std::atomic<long long>>(0);

private:
    UnansweredBoxes boxes_;
    QString application_;
    std::unique_ptr<monitor::Remote> remote_;
};

} // namespace remotetest
