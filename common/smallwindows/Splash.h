// The start-up window of the webcam program and the baby monitor: the program's artwork on a
// borderless window that stays on top and closes itself after 3 seconds, which also ends a
// modal showing of it.
#pragma once

#include "platform/ui/DefaultInstance.h"

#include <QDialog>

namespace ui {
class Timer;
}

namespace smallwindows {

struct SplashDesign {
    int clientWidthTwips = 7500; // the baby monitor's is 7515
    int clientHeightTwips = 4605;
    QString programTitle;
};

SplashDesign WebcamSplash(const QString &programTitle);
SplashDesign MonitorSplash(const QString &programTitle);

class Splash : public QDialog, public ui::DefaultInstance<Splash> {
    Q_OBJECT
public:
    static void Configure(const SplashDesign &design);

    Splash();
    explicit Splash(const SplashDesign &design, QWidget *parent = nullptr);

    void Form_Load();

    ui::Timer *AutoHide;

    void AutoHide_Timer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QImage artwork_;
};

} // namespace smallwindows
