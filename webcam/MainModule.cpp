#include "webcam/MainModule.h"

#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"
#include "webcam/Master.h"
#include "webcam/WebcamSettings.h"

#include <QDir>
#include <QLockFile>

namespace webcam {

bool BootStartAllowed(const QString &arguments) {
    if (arguments != QStringLiteral("/BOOT")) return true;
    return WebcamNumber(QStringLiteral("PREF"), QStringLiteral("WINDOWSSTART"),
                        QStringLiteral("0")) != 0;
}

QLockFile *TakeInstanceLock() {
    const QString folder = settings::storeFolder();
    QDir().mkpath(folder);
    auto *lock = new QLockFile(folder + QStringLiteral("/tovin.lock"));
    // A running instance holds the lock however long it runs; only a lock whose process has
    // gone is stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) return lock;
    delete lock;
    return nullptr;
}

bool Main(const QString &arguments) {
    if (!BootStartAllowed(arguments)) return false;
    static QLockFile *instanceLock = TakeInstanceLock();
    if (!instanceLock) return false;
    basic::resumeNext([] { Master::instance().show(); });
    // FT/FIRSTTIME "YES" leads to the first-run configuration, which comes with the settings
    // dialog; until then the marker stays as it is, so that first run still happens.
    return Master::loaded();
}

void UnloadAllForms() {
    Master::unload();
}

} // namespace webcam
