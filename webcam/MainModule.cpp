#include "webcam/MainModule.h"

#include "common/gallery/Gallery.h"
#include "common/gallery/ImageView.h"
#include "common/password/frmPassword.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "common/settingsdialog/frmPreview.h"
#include "common/smallwindows/Splash.h"
#include "common/smallwindows/frmAbout.h"
#include "common/smallwindows/frmMenu.h"
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/MessageBox.h"
#include "webcam/Master.h"
#include "webcam/WebcamSettings.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QPointer>
#include <memory>

namespace webcam {

namespace {

// Closes every open window of one kind; a modal one ends its wait.
template <typename Form> void unloadEvery() {
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<Form *>(window)) form->close();
}

} // namespace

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

void DescribeSmallWindows() {
    const QString title = ProgramTitle();
    smallwindows::Splash::Configure(smallwindows::WebcamSplash(title));
    smallwindows::frmAbout::Configure(smallwindows::WebcamAboutBox(
        title, {MORVANEL_VERSION_MAJOR, MORVANEL_VERSION_MINOR, MORVANEL_VERSION_REVISION}));
    smallwindows::frmMenu::Configure(
        {[] { smallwindows::frmAbout::instance().exec(); }, [] { UnloadAllForms(); }});
}

void FirstRun() {
    if (!FirstRunPending()) return;
    const QString title = ProgramTitle();
    basic::resumeNext([&] {
        ui::MsgBox(title + QStringLiteral(", now will configure all settings that is needed to "
                                          "work..."),
                   ui::vbInformation, title);
    });
    auto outcome = Master::FirstRunOutcome::Cancelled;
    if (Master::loaded())
        basic::resumeNext([&] {
            if (settingsdialog::frmAllSettings::instance().exec() == QDialog::Accepted)
                outcome = Master::FirstRunOutcome::Confirmed;
        });
    // Confirmed or cancelled, the next start goes without it.
    WriteWebcamSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("NO"));
    if (Master::loaded()) Master::instance().FirstRunEnded(outcome);
}

bool Main(const QString &arguments) {
    if (!BootStartAllowed(arguments)) return false;
    // Held until the process ends; a clean end removes the lock file with it (only a crash
    // leaves it, for the next start to take over).
    static const std::unique_ptr<QLockFile> instanceLock(TakeInstanceLock());
    if (!instanceLock) return false;
    DescribeSmallWindows();
    basic::resumeNext([] { smallwindows::Splash::instance().exec(); });
    basic::resumeNext([] { Master::instance().show(); });
    if (!Master::loaded()) return false;
    basic::resumeNext([] { FirstRun(); });
    return Master::loaded();
}

void UnloadAllForms() {
    smallwindows::frmAbout::unload();
    settingsdialog::frmAllSettings::unload();
    smallwindows::frmMenu::unload();
    unloadEvery<frmPassword>();
    unloadEvery<settingsdialog::frmPreview>();
    unloadEvery<Gallery>();
    unloadEvery<ImageView>();
    Master::unload();
    smallwindows::Splash::unload();
}

} // namespace webcam
