/*
 * Shows a borderless artwork window in the middle of the primary screen and closes it by timer.
 * Configure must run before the default instance is built for its design to be used. Form_Load
 * puts the window on top, and closing it drops the default instance.
 */
#include "common/smallwindows/Splash.h"

#include "common/platformcalls/PlatformCalls.h"
#include "common/smallwindows/ProgramArtwork.h"
#include "platform/basic/Twips.h"
#include "platform/ui/Timer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <optional>

namespace smallwindows {

namespace {

constexpr int AutoHideMs = 3000;

std::optional<SplashDesign> &configuredDesign() {
    static std::optional<SplashDesign> design;
    return design;
}

} // namespace

// Sizes are in twips: at 15 to the pixel this is 500 by 307, the size of the artwork.
SplashDesign WebcamSplash(const QString &programTitle) {
    return {7500, 4605, programTitle};
}

SplashDesign MonitorSplash(const QString &programTitle) {
    return {7515, 4605, programTitle};
}

void Splash::Configure(const SplashDesign &design) {
    configuredDesign() = design;
}

// Without a configured design the structure's default size and an empty title are used.
Splash::Splash()
    : Splash(configuredDesign().value_or(SplashDesign{})) {}

Splash::Splash(const SplashDesign &design, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , AutoHide(new ui::Timer(this, AutoHideMs, true))
    , artwork_(SplashArtwork(design.programTitle)) {
    setFixedSize(basic::twipsToPixels(design.clientWidthTwips),
                 basic::twipsToPixels(design.clientHeightTwips));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    AutoHide->Tick = [this] { AutoHide_Timer(); };
}

void Splash::Form_Load() {
    platformcalls::SetTopMost(this);
}

void Splash::AutoHide_Timer() {
    // Switched off before closing, so the timer does not tick again.
    AutoHide->setEnabled(false);
    close();
}

void Splash::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Stretches the artwork to the window: at 15 twips to the pixel the monitor's 7515 makes 501
    // pixels, one more than the picture has.
    painter.drawImage(rect(), artwork_);
}

void Splash::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    QDialog::closeEvent(event);
}

} // namespace smallwindows
