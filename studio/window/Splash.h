// The splash window: the studio's logo with its version line, shown while the studio starts
// and again from the Help menu. It closes itself 3000 ms after it is activated; Main waits
// for that, shown modally.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Timer.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>

namespace studio {

class Splash : public QDialog, public ui::DefaultInstance<Splash> {
    Q_OBJECT
public:
    Splash();

    static constexpr int ShowTimeMs = 3000;
    static constexpr QSize LogoSize{500, 307};
    // "Version 3.99 Build 240"; a revision of 0 leaves the word Build and a blank.
    static QString versionText(int major, int minor, int revision);

    QLabel *logo;
    ui::Timer *Timer1;

protected:
    bool event(QEvent *event) override;

private:
    void Form_Activate();
    void Timer1_Timer();

    QPixmap logoPicture_;
};

// The studio's pictures, drawn rather than shipped: the splash logo, the about window's
// background and its credits strip.
QPixmap studioLogoPicture(QSize size);

} // namespace studio
