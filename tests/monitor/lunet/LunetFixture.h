// What the baby monitor's tests share: its settings tree, the main window loaded in this
// process (a folder of its own as the current folder, the test card as the only driver, no
// dial-up hang-up, the schedule stopped, a clock in the test's hand), and the program started
// as its own process with a settings store and a folder of its own.
#pragma once

#include "monitor/Master.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QProcess>
#include <ostream>
#include <gtest/gtest.h>

namespace lunet_tests {

void writeSetting(const QString &section, const QString &key, const QString &value);
QString readSetting(const QString &section, const QString &key);

class MasterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    monitor::Master &load();
    void unload();
    void setClock(const QDateTime &moment);

    QString published() const { return folder_.file(QStringLiteral("webcam.jpg")); }

    testing_support::TempFolder folder_;
    QString previousFolder_;
    QDateTime clock_;
};

class LunetProcess {
public:
    LunetProcess();
    ~LunetProcess();

    QString configFolder() const { return folder_.file(QStringLiteral("config")); }
    // Points this process's settings store at the program's, for writeSetting().
    void useItsSettings() const;
    void shareSettingsWith(const LunetProcess &other);

    void start(const QStringList &arguments = {});
    // True once the program has taken its instance lock and runs on.
    bool running();
    int waitForEnd(int timeoutMs = 15000);
    // Asks it to end as the desktop would (SIGTERM) and waits for it.
    int terminate();
    void kill();
    QProcess &process() { return process_; }

private:
    testing_support::TempFolder folder_;
    QString config_;
    QProcess process_;
};

} // namespace lunet_tests

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}
