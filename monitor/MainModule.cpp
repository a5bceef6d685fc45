#include "monitor/MainModule.h"

#include "monitor/Master.h"
#include "monitor/MonitorSettings.h"
#include "monitor/Remote.h"
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QLockFile>
#include <memory>

namespace monitor {

bool UseOverlay = false;

namespace {
// Held until the process ends, so a clean end leaves no lock behind.
std::unique_ptr<QLockFile> instanceLock;
} // namespace

bool BootStartAllowed(const QString &arguments) {
    if (arguments != QStringLiteral("/BOOT")) return true;
    return MonitorNumber(QStringLiteral("PREF"), QStringLiteral("WINDOWSSTART"),
                         QStringLiteral("0")) != 0;
}

QLockFile *TakeInstanceLock() {
    const QString folder = settings::storeFolder();
    QDir().mkpath(folder);
    auto *lock = new QLockFile(folder + QStringLiteral("/lunet.lock"));
    // A running instance holds the lock however long it runs; only a lock whose process has
    // gone is stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) return lock;
    delete lock;
    return nullptr;
}

bool Main(const QString &arguments) {
    if (!BootStartAllowed(arguments)) return false;
    if (!instanceLock) instanceLock.reset(TakeInstanceLock());
    if (!instanceLock) return false;
    Master &master = Master::instance();
    if (!master.LoadCompleted()) {
        // The main window gave up during its load: nothing is left to answer calls either.
        Master::unload();
        return false;
    }
    basic::resumeNext([] { Remote::instance(); });
    basic::resumeNext([&master] {
        master.showStatus(LegalNotice());
        master.show();
    });
    // FT/FIRSTTIME "YES" leads to the first-run configuration, which comes with the settings
    // dialog; until then the marker stays as it is, so that first run still happens.
    return Master::loaded();
}

void UnloadAllForms() {
    if (Master::loaded() && Master::instance().Busy()) {
        Master::instance().ExitWhenIdle();
        return;
    }
    Master::unload();
    Remote::unload();
}

} // namespace monitor
