#include "monitor/MainModule.h"

#include "common/gallery/Gallery.h"
#include "common/gallery/ImageView.h"
#include "common/password/frmPassword.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "common/smallwindows/Splash.h"
#include "common/smallwindows/frmAbout.h"
#include "common/smallwindows/frmMenu.h"
#include "monitor/Master.h"
#include "monitor/MonitorHosts.h"
#include "monitor/MonitorSettings.h"
#include "monitor/remote/Remote.h"
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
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
    basic::resumeNext([] { smallwindows::Splash::instance().exec(); });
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
    if (Master::loaded() && ReadMonitorSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"),
                                               QStringLiteral("YES")) == QStringLiteral("YES")) {
        ui::MsgBox(
            ProgramTitle() +
                QStringLiteral(", now will configure all settings that is needed to work..."),
            ui::vbInformation);
        basic::resumeNext([] { settingsdialog::frmAllSettings::instance().exec(); });
        WriteMonitorSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"),
                            QStringLiteral("NO"));
    }
    return Master::loaded();
}

void UnloadAllForms() {
    if (Master::loaded() && Master::instance().Busy()) {
        Master::instance().ExitWhenIdle();
        return;
    }
    smallwindows::frmAbout::unload();
    settingsdialog::frmAllSettings::unload();
    smallwindows::frmMenu::unload();
    // The password prompt, the gallery and the image viewer are windows of their own; the
    // gallery and the viewer close with the program's top-level windows below.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<frmPassword *>(window) || qobject_cast<Gallery *>(window) ||
            qobject_cast<ImageView *>(window))
            window->close();
    Master::unload();
    smallwindows::Splash::unload();
    Remote::unload();
}

void ConfigureSharedWindows() {
    const QString title = ProgramTitle();
    smallwindows::Splash::Configure(smallwindows::MonitorSplash(title));
    smallwindows::frmAbout::Configure(smallwindows::MonitorAboutBox(
        title, {MORVANEL_VERSION_MAJOR, MORVANEL_VERSION_MINOR, MORVANEL_VERSION_REVISION}));
    smallwindows::frmMenu::Configure(
        {[] { smallwindows::frmAbout::instance().exec(); }, [] { UnloadAllForms(); }});
    Remote::setDefaultHost(LinkHost());
    MonitorHosts &hosts = Hosts();
    settingsdialog::frmAllSettings::Configure(
        settingsdialog::MonitorSetup(MonitorApplication, hosts, hosts, hosts));
}

} // namespace monitor
