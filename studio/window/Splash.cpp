#include "studio/window/Splash.h"

#include "platform/ui/MessageBox.h"
#include "studio/StudioSettings.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace studio {

Splash::Splash()
    : CloseTimer(new ui::Timer(this, ShowTimeMs, false)) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(ui::applicationTitle());
    setStyleSheet(QStringLiteral("background: black; color: white;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    auto *title = new QLabel(ui::applicationTitle(), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    const ProgramVersionNumbers version = programVersion();
    auto *versionText = new QLabel(QStringLiteral("Version %1.%2 (build %3)")
                                       .arg(version.major)
                                       .arg(version.minor)
                                       .arg(version.revision),
                                   this);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addWidget(versionText, 0, Qt::AlignCenter);
    CloseTimer->Tick = [this] { CloseTimer_Timer(); };
}

// The count starts when the window is first activated. A desktop that never activates it
// (no window manager, a headless session) starts it when the window shows, so the start
// never hangs on the splash.
bool Splash::event(QEvent *event) {
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) &&
        !CloseTimer->Enabled())
        CloseTimer->setEnabled(true);
    return QDialog::event(event);
}

void Splash::CloseTimer_Timer() {
    CloseTimer->setEnabled(false);
    unload();
}

} // namespace studio
