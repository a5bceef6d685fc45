// The automatic-start window: starts the operation of the visible capture mode after a
// countdown of hours, minutes and seconds, or at a chosen date and time. Opened, not modal,
// from the main window's "autostart" button; when the moment comes it calls RunOperation,
// which closes it. The countdown used last stays in StudioGlobals (and so in the capture
// parameter files). The clock it reads is a member, so the date page's rules can be driven
// from any moment.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Label.h"
#include "platform/ui/Timer.h"
#include "platform/ui/UpDown.h"

#include <QDateTime>
#include <QFrame>
#include <QPushButton>
#include <QTabBar>
#include <QWidget>
#include <array>
#include <functional>

namespace studio {

class Autostart : public QWidget, public ui::DefaultInstance<Autostart> {
    Q_OBJECT
public:
    Autostart();

    // The present moment as the window sees it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void Form_Load();
    void Form_Activate();
    // Keep the date page's chosen date, then its time, from lying in the past.
    void process_date();
    void process_time();

    QTabBar *counttag;
    // The two pages by their index: 1 date and time, 2 countdown (0 is not used).
    std::array<QFrame *, 3> countframe{};
    ui::UpDown *chor, *cmin, *csec;
    ui::Label *dhor, *dmin, *dsec;
    ui::ComboBox *ano, *mes, *dia;
    ui::UpDown *bh, *bm, *bs;
    ui::Label *hd, *md, *sd;
    ui::Label *RealDate, *RealTime;
    ui::Timer *CDTimer;
    ui::Timer *tcountdown;
    ui::Timer *tdata;
    QPushButton *start;
    QPushButton *cancelbutton;

    void counttag_Click();
    void CDTimer_Timer();
    void tcountdown_Timer();
    void tdata_Timer();
    void start_Click();
    void cancelbutton_Click();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QFrame *buildCountdownPage();
    QFrame *buildDatePage();
    void showClock();
    void startOperation();
};

} // namespace studio
