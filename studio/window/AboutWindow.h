// The about window: the studio's version over its background picture, with a strip of
// credits scrolling upwards behind the OK button until OK is pressed. Shown modally by the
// Help menu and the main toolbar; the left mouse button moves it.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Timer.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace studio {

class AboutWindow : public QDialog, public ui::DefaultInstance<AboutWindow> {
    Q_OBJECT
public:
    AboutWindow();

    void Form_Load();
    // "Version: 3.99  Build: 240".
    static QString versionText(int major, int minor, int revision);

    // Sizes in pixels: the window, the strip that clips the credits, the credits picture.
    static constexpr QSize ClientSize{624, 282};
    static constexpr QRect TextFrameArea{456, -6, 168, 297};
    static constexpr QSize CreditsSize{152, 602};

    QLabel *Build;
    QWidget *TextFrame;
    QLabel *AboutText;
    QPushButton *Command1;
    ui::Timer *Timer1;

    void Timer1_Timer();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace studio
