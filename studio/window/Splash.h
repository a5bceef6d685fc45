// The splash window: the product's name and version, shown while the studio starts. It
// closes itself 4000 ms after it is activated; Main waits for that, shown modally.
#pragma once

#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Timer.h"

#include <QDialog>

namespace studio {

class Splash : public QDialog, public ui::DefaultInstance<Splash> {
    Q_OBJECT
public:
    Splash();

    static constexpr int ShowTimeMs = 4000;
    ui::Timer *CloseTimer;

protected:
    bool event(QEvent *event) override;

private:
    void CloseTimer_Timer();
};

} // namespace studio
