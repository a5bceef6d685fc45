// The splash window: the program's logo for 2.5 s while it starts; Main waits for it, shown
// modally.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Timer.h"

#include <QDialog>
#include <QLabel>

namespace screencap {

class Splash : public QDialog, public ui::DefaultInstance<Splash> {
    Q_OBJECT
public:
    Splash();
    void Form_Load();

    static constexpr int ShowTimeMs = 2500;

    QLabel *Logo;
    ui::Timer *ExitTimer;

private:
    void ExitTimer_Timer();
};

// The program's pictures, drawn rather than shipped: its logo and the tray pictures
// "ready" (idle), "yellow" and "rec" (recording).
QPixmap logoPicture();
QIcon trayPicture(const QString &key);

} // namespace screencap
