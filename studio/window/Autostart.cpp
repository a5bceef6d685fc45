/*
 * Waits for a moment and then starts the operation of the visible capture mode. The constructor
 * builds both pages and three one-second timers: CDTimer runs from the beginning, showing the
 * clock and pulling a past date or time forward, while OK switches on tcountdown or tdata
 * according to the tab. The up-downs and boxes themselves hold the state: the tick handlers read
 * and write them, and the value labels follow through Change. Both waiting timers end in
 * startOperation, which runs the operation or reports that no device is there. closeEvent stops
 * all three timers.
 */
#include "studio/window/Autostart.h"

#include "platform/basic/DateTimeText.h"
#include "platform/basic/Numeric.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/CaptureModes.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"
#include "studio/window/Operations.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace studio {
namespace {

constexpr int CountdownTab = 0;
// Page indexes into countframe differ from tab indexes: tab 0 shows page 2 and tab 1 shows page 1,
// so a tab index must not be used to pick a page.
constexpr int DatePage = 1;
constexpr int CountdownPage = 2;
// This year and the ten after it.
constexpr int YearsOffered = 11;

// An up-down with its range and the label beside it that shows its value.
ui::UpDown *boundUpDown(int max, ui::Label *display, QWidget *parent) {
    // The handler keeps plain pointers to the up-down and its label, so the label has to live as
    // long as the up-down can change.
    auto *upDown = new ui::UpDown(parent);
    upDown->setRange(0, max);
    upDown->Change = [upDown, display] { display->setCaption(QString::number(upDown->Value())); };
    return upDown;
}

// Caption above, value label, up-down arrows: one column of a page.
void addColumn(QGridLayout *grid, int column, const QString &caption, ui::Label *display,
               ui::UpDown *upDown) {
    grid->addWidget(new QLabel(caption), 0, column, Qt::AlignCenter);
    grid->addWidget(display, 1, column, Qt::AlignCenter);
    grid->addWidget(upDown, 2, column, Qt::AlignCenter);
}

// A stored countdown value is applied only when its up-down can show it; a hand-edited
// parameter file may hold hours beyond 10 or negative values.
void applyStored(ui::UpDown *upDown, std::int16_t stored) {
    if (stored >= upDown->Min() && stored <= upDown->Max()) upDown->setValue(stored);
}

// Reads the number from the text shown, not from the list position, so it serves the year and day
// boxes. The months are names and go by ListIndex() + 1 instead.
int numberIn(const ui::ComboBox *box) {
    return static_cast<int>(basic::numericValue(box->Text()));
}

const QString NothingCapturedText =
    QStringLiteral("The automatic start found no capture device connected: nothing was captured.");

// The capture window lets the driver go while the full-screen view holds it, or after the
// device menu has disconnected it: a start that comes due then would capture nothing.
bool noDeviceToCaptureWith() {
    // The AVI builder band is left out, so with it in view the answer is false whether or not a
    // device is connected.
    const bool captureMode = CaptureBandVisible("movie") || CaptureBandVisible("image") ||
                             CaptureBandVisible("multiple");
    // instance() is reached only after loaded() has said yes, so asking about the device works on
    // a capture window that is already there.
    return captureMode && !(VideoScreen::loaded() && VideoScreen::instance().connected());
}

} // namespace

// A window of its own, owned by the main window so it goes when the studio closes.
Autostart::Autostart()
    : QWidget(&Master::instance(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , counttag(new QTabBar(this))
    , dhor(new ui::Label(QStringLiteral("00")))
    , dmin(new ui::Label(QStringLiteral("00")))
    , dsec(new ui::Label(QStringLiteral("00")))
    , hd(new ui::Label(QStringLiteral("00")))
    , md(new ui::Label(QStringLiteral("00")))
    , sd(new ui::Label(QStringLiteral("00")))
    , RealDate(new ui::Label(QStringLiteral("date")))
    , RealTime(new ui::Label(QStringLiteral("00:00:00")))
    , CDTimer(new ui::Timer(this, 1000, true))
    , tcountdown(new ui::Timer(this, 1000, false))
    , tdata(new ui::Timer(this, 1000, false))
    , start(new QPushButton(QStringLiteral("OK"), this))
    , cancelbutton(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Autostart"));
    counttag->addTab(QStringLiteral("by Countdown"));
    counttag->addTab(QStringLiteral("by Date and Time"));
    // The page builders tie the value labels to their up-downs, so the labels must exist by now;
    // the initialiser list makes them.
    countframe[CountdownPage] = buildCountdownPage();
    countframe[DatePage] = buildDatePage();
    // The first tab became current as it was added, before currentChanged is connected below, so
    // counttag_Click has not run and the other page is hidden by hand.
    countframe[DatePage]->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(cancelbutton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(counttag);
    layout->addWidget(countframe[CountdownPage]);
    layout->addWidget(countframe[DatePage]);
    layout->addLayout(buttons);
    // The layout sizes the window to its contents, and a hidden page takes no room in it, so the
    // window fits whichever page the tab shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(counttag, &QTabBar::currentChanged, this, [this] { counttag_Click(); });
    connect(start, &QPushButton::clicked, this, [this] { start_Click(); });
    connect(cancelbutton, &QPushButton::clicked, this, [this] { cancelbutton_Click(); });
    CDTimer->Tick = [this] { CDTimer_Timer(); };
    tcountdown->Tick = [this] { tcountdown_Timer(); };
    tdata->Tick = [this] { tdata_Timer(); };
}

// The ranges set here, 0 to 10 hours and 0 to 59 for the rest, are also the limits applyStored
// checks the stored values against.
QFrame *Autostart::buildCountdownPage() {
    auto *page = new QFrame(this);
    chor = boundUpDown(10, dhor, page);
    cmin = boundUpDown(59, dmin, page);
    csec = boundUpDown(59, dsec, page);
    auto *grid = new QGridLayout(page);
    addColumn(grid, 0, QStringLiteral("Hour"), dhor, chor);
    addColumn(grid, 1, QStringLiteral("Minutes"), dmin, cmin);
    addColumn(grid, 2, QStringLiteral("Seconds"), dsec, csec);
    return page;
}

QFrame *Autostart::buildDatePage() {
    auto *page = new QFrame(this);
    ano = new ui::ComboBox(page);
    mes = new ui::ComboBox(page);
    dia = new ui::ComboBox(page);
    bh = boundUpDown(23, hd, page);
    bm = boundUpDown(59, md, page);
    bs = boundUpDown(59, sd, page);
    auto *grid = new QGridLayout(page);
    grid->addWidget(RealDate, 0, 0, 1, 2);
    grid->addWidget(RealTime, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Year")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Month")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Day")), 1, 2);
    grid->addWidget(ano, 2, 0);
    grid->addWidget(mes, 2, 1);
    grid->addWidget(dia, 2, 2);
    auto *time = new QGridLayout;
    addColumn(time, 0, QStringLiteral("Hour"), hd, bh);
    addColumn(time, 1, QStringLiteral("Minutes"), md, bm);
    addColumn(time, 2, QStringLiteral("Seconds"), sd, bs);
    grid->addLayout(time, 3, 0, 1, 3);
    return page;
}

void Autostart::Form_Load() {
    showClock();
    const QDate today = Now().date();
    // The list begins at the current year, so index 0 is this year.
    for (int year = today.year(); year < today.year() + YearsOffered; ++year)
        ano->AddItem(QString::number(year));
    ano->setListIndex(0);
    mes->Clear();
    // The C locale gives English month names on every machine, while the clock line uses the
    // system's language. The choice is compared by position, so the wording does not matter to the
    // date rules.
    for (int month = 1; month <= 12; ++month)
        mes->AddItem(QLocale::c().standaloneMonthName(month, QLocale::LongFormat));
    mes->setListIndex(today.month() - 1);
    for (int day = 1; day <= 31; ++day)
        dia->AddItem(QLatin1Char(' ') + QString::number(day));
    dia->setListIndex(today.day() - 1);
}

void Autostart::showClock() {
    const QDateTime now = Now();
    const QLocale locale = QLocale::system();
    RealDate->setCaption(locale.toString(now.date(), QStringLiteral("dddd")) +
                         QStringLiteral(", ") +
                         locale.toString(now.date(), QStringLiteral("dd MMMM yyyy")));
    RealTime->setCaption(basic::longTimeText(now.time()));
}

void Autostart::Form_Activate() {
    applyStored(chor, Globals.AutostartHours);
    applyStored(cmin, Globals.AutostartMinutes);
    applyStored(csec, Globals.AutostartSeconds);
}

void Autostart::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; the second test
    // lets only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void Autostart::counttag_Click() {
    const bool countdown = counttag->currentIndex() == CountdownTab;
    countframe[CountdownPage]->setVisible(countdown);
    countframe[DatePage]->setVisible(!countdown);
}

void Autostart::CDTimer_Timer() {
    showClock();
    // The date goes first: process_time acts only when the chosen date is today, and process_date
    // may just have made it so.
    process_date();
    process_time();
}

// Moves a past month, then a past day, up to today's, and leaves another year alone. chosenMonth
// is read before the month is corrected, so on 15 March a choice of 10 January becomes 10 March on
// this tick and 15 March on the next.
void Autostart::process_date() {
    const QDate today = Now().date();
    if (numberIn(ano) != today.year()) return;
    const int chosenMonth = mes->ListIndex() + 1;
    // With no month chosen the index is negative and chosenMonth would be 0, below any real month;
    // the first test keeps that from counting as a past choice.
    if (mes->ListIndex() >= 0 && chosenMonth < today.month()) mes->setListIndex(today.month() - 1);
    if (dia->ListIndex() >= 0 && chosenMonth == today.month() && numberIn(dia) < today.day())
        dia->setListIndex(today.day() - 1);
}

// Compares from the largest part down and stops once a part lies in the future. At 14:30:20, a
// choice of 13:45:10 becomes 14:45:10, as minute 45 is still ahead; a choice of 14:10:05 becomes
// 14:30:20.
void Autostart::process_time() {
    const QDateTime now = Now();
    const QDate today = now.date();
    if (numberIn(ano) != today.year() || mes->ListIndex() + 1 != today.month() ||
        numberIn(dia) != today.day())
        return;
    const QTime time = now.time();
    if (bh->Value() < time.hour()) bh->setValue(time.hour());
    // A later hour leaves minutes and seconds free, even when they are below the present ones.
    if (bh->Value() != time.hour()) return;
    if (bm->Value() < time.minute()) bm->setValue(time.minute());
    if (bm->Value() == time.minute() && bs->Value() < time.second()) bs->setValue(time.second());
}

void Autostart::start_Click() {
    if (counttag->currentIndex() == CountdownTab) {
        // The narrowing loses nothing, as the up-downs stop at 10 and 59.
        Globals.AutostartHours = static_cast<std::int16_t>(chor->Value());
        Globals.AutostartMinutes = static_cast<std::int16_t>(cmin->Value());
        Globals.AutostartSeconds = static_cast<std::int16_t>(csec->Value());
        tcountdown->setEnabled(true);
        // Hidden arrows still hold their values: the countdown goes on in them and shows in the
        // labels.
        for (ui::UpDown *upDown : {chor, cmin, csec})
            upDown->setVisible(false);
    } else {
        tdata->setEnabled(true);
        for (ui::UpDown *upDown : {bh, bm, bs})
            upDown->setVisible(false);
        for (ui::ComboBox *box : {mes, ano, dia})
            box->setEnabled(false);
    }
    // With the button hidden and the tabs locked, the wait cannot be started twice or switched to
    // the other page; Cancel stays available.
    start->setVisible(false);
    counttag->setEnabled(false);
}

// Takes one second off, borrowing from minutes and then hours: 1:00:00 becomes 0:59:59, and
// 0:01:00 becomes 0:00:59.
void Autostart::tcountdown_Timer() {
    int h = chor->Value();
    int m = cmin->Value();
    int s = csec->Value();
    // A countdown of zero starts at the first tick. It also keeps the borrowing below from taking
    // the hours under 0.
    if (h == 0 && m == 0 && s == 0) {
        startOperation();
        return;
    }
    if (s > 0) {
        --s;
    } else {
        s = 59;
        if (m > 0) {
            --m;
        } else {
            m = 59;
            --h;
        }
    }
    chor->setValue(h);
    cmin->setValue(m);
    csec->setValue(s);
    // Checked again after the step, so a countdown of five seconds starts on the fifth tick, not
    // the sixth.
    if (h == 0 && m == 0 && s == 0) startOperation();
}

void Autostart::tdata_Timer() {
    // One reading serves all six comparisons, so the date and time cannot come from different
    // seconds.
    const QDateTime now = Now();
    const QDate today = now.date();
    const QTime time = now.time();
    if (numberIn(ano) == today.year() && mes->ListIndex() + 1 == today.month() &&
        numberIn(dia) == today.day() && bh->Value() == time.hour() &&
        bm->Value() == time.minute() && bs->Value() == time.second())
        startOperation();
}

// RunOperation closes this window; nothing here touches it afterwards. A start with no device
// to capture with closes it the same way and says that nothing was captured, rather than
// leaving the user to find out from a movie that never came.
void Autostart::startOperation() {
    // Stopped before anything else, because another tick would find three zeros and start the
    // operation again.
    tcountdown->setEnabled(false);
    if (!noDeviceToCaptureWith()) {
        RunOperation(true);
        return;
    }
    tdata->setEnabled(false);
    unload();
    Master::instance().StatusString->setCaption(NothingCapturedText);
    ui::MsgBox(NothingCapturedText, ui::vbExclamation);
}

void Autostart::cancelbutton_Click() {
    close();
}

void Autostart::closeEvent(QCloseEvent *event) {
    // Closing a widget by itself only hides it, so the timers are stopped here; otherwise a
    // cancelled wait could still start a capture.
    CDTimer->setEnabled(false);
    tcountdown->setEnabled(false);
    tdata->setEnabled(false);
    forgetDefaultInstance();
    event->accept();
}

} // namespace studio
