// The automatic-start window in a real studio: the countdown and the date watch start the
// operation of the visible mode (a still into the image window) once, the date page keeps
// its moment from lying in the past, and Cancel drops the start.
#include "studio/window/Autostart.h"

#include "platform/basic/Numeric.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/Fullscreen.h"
#include "studio/capture/VideoScreen.h"
#include "studio/stills/Image.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace studio;
using ui::DialogSeam;

namespace {

// One reading of the hour, minute and second controls. The defaulted comparison lets a test check
// all three in one expectation.
struct Hms {
    int h, m, s;
    bool operator==(const Hms &) const = default;
};

// Reads what the controls show at this moment, not the countdown kept in Globals. The two differ
// between an edit and the click on start.
Hms countdownOf(const Autostart &window) {
    return {window.chor->Value(), window.cmin->Value(), window.csec->Value()};
}

// Changes the controls alone. Globals takes the values when start is clicked, and Form_Activate
// writes the stored ones back over an edit that was not started.
void setCountdown(Autostart &window, Hms value) {
    window.chor->setValue(value.h);
    window.cmin->setValue(value.m);
    window.csec->setValue(value.s);
}

// The year is looked up by its text because the list begins at the present year; a year outside
// the list makes findText return -1. Month and day lists count from zero, so 15 June selects index
// 5 and index 14. All six controls are written, so nothing of an earlier choice remains.
void chooseMoment(Autostart &window, const QDateTime &moment) {
    window.ano->setListIndex(window.ano->findText(QString::number(moment.date().year())));
    window.mes->setListIndex(moment.date().month() - 1);
    window.dia->setListIndex(moment.date().day() - 1);
    window.bh->setValue(moment.time().hour());
    window.bm->setValue(moment.time().minute());
    window.bs->setValue(moment.time().second());
}

// Runs the device toolbar's full-screen command; `whileOpen` runs inside the modal view once it
// shows, then a key closes the view and the studio takes the driver back.
void whileFullScreen(const std::function<void()> &whileOpen) {
    // Has to be set up before the click, because the command does not return until the modal view
    // is closed. The named local keeps the result alive until this function ends.
    const auto poll = whenFullScreenShows([whileOpen] {
        whileOpen();
        // An ASSERT that fails inside whileOpen returns from that callable alone, so this key is
        // still sent and the test does not hang behind an open modal view.
        QTest::keyClick(Fullscreen::instance().Keyy, Qt::Key_Escape);
    });
    Master::instance().DeviceToolbar->click("fullscreen");
}

// A moment in the present year, so the year list offers it.
QDateTime thisYearAt(int month, int day, int hour, int minute, int second) {
    return {QDate(QDate::currentDate().year(), month, day), QTime(hour, minute, second)};
}

} // namespace

// Each test starts with the studio loaded, the still-image mode chosen and a driver connected. A
// start then shows itself as a loaded Image window.
class AutostartTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        // The automatic start runs whatever mode is visible, and operationStarted looks for the
        // Image window, so this mode has to be chosen before a test opens the start window.
        loadStudio().MainToolbar->click("image");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test waits for a
        // start that has no driver. TearDown still runs.
        ASSERT_TRUE(driverConnected());
    }
    void TearDown() override {
        // Some tests end with the window still loaded. It goes first, while the studio it belongs
        // to is still there.
        Autostart::unload();
        StudioFixture::TearDown();
    }
    // Takes the user's route, which also shows and activates the window. Tests of a single handler
    // call Autostart::instance() directly and work on a window that is not shown.
    static Autostart &openFromTheToolbar() {
        Master::instance().OperationBar->click("autostart");
        return Autostart::instance();
    }
    // Holds for the still-image mode set in SetUp. The test that records a movie has to look at
    // the capture status and the file instead.
    static bool operationStarted() { return Image::loaded(); }
};

TEST_F(AutostartTest, FirstOpeningCountsDownTheStoredTenSecondsAndStartsOnce) {
    Autostart &window = openFromTheToolbar();
    // Activation fills the controls from the stored countdown and may arrive through the event
    // loop after the click has returned. Without this wait it could overwrite the 0:1:5 set below
    // with 0:0:10.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdownOf(window) == Hms{0, 0, 10}; }, 5000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Autostart");
    EXPECT_EQ(window.dsec->Caption(), "10");
    setCountdown(window, {0, 1, 5});
    window.start->click();
    // The click stores the countdown, which is what the next opening shows.
    EXPECT_EQ((Hms{Globals.AutostartHours, Globals.AutostartMinutes, Globals.AutostartSeconds}),
              (Hms{0, 1, 5}));
    EXPECT_TRUE(window.tcountdown->Enabled());
    EXPECT_FALSE(window.start->isVisible());
    EXPECT_FALSE(window.chor->isVisible());
    EXPECT_FALSE(window.counttag->isEnabled());
    EXPECT_TRUE(window.cancelbutton->isEnabled());

    // Fires 64 of the 65 ticks by hand, without waiting for real seconds. Five ticks take 0:1:5 to
    // 0:1:0, the sixth borrows a minute to give 0:0:59, and the other 58 leave 0:0:1.
    for (int tick = 1; tick < 65; ++tick)
        window.tcountdown->fire();
    EXPECT_EQ(countdownOf(window), (Hms{0, 0, 1}));
    EXPECT_EQ(window.dsec->Caption(), "1");
    EXPECT_FALSE(operationStarted());
    const QPointer<Autostart> alive = &window; // the operation unloads it
    window.tcountdown->fire();
    EXPECT_TRUE(operationStarted());
    EXPECT_FALSE(Autostart::loaded());
    // Unloading may delete the object at once or leave that to the event loop. Either is accepted,
    // but an object that still exists must have its timer off, or a later tick could start the
    // operation again.
    EXPECT_TRUE(!alive || !alive->tcountdown->Enabled());
}

// No tick is fired by hand here: the window's own timer has to bring the start. The countdown
// needs no wait first, since the click stores the zeros and a late activation would read those
// same zeros back.
TEST_F(AutostartTest, ZeroCountdownStartsAtTheFirstRealTickOnly) {
    QPointer<Autostart> window = &openFromTheToolbar();
    setCountdown(*window, {0, 0, 0});
    window->start->click();
    // A zero countdown is not acted on inside the click; the start belongs to the timer's handler.
    EXPECT_FALSE(operationStarted());
    ASSERT_TRUE(QTest::qWaitFor([] { return !Autostart::loaded(); }, 5000));
    EXPECT_TRUE(operationStarted());
    // The window and its timers are gone, so nothing can start a second time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
}

// Covers the borrow from minutes, from hours, and through both at once: 1:0:0 has neither seconds
// nor minutes to give, so the hour drops and both lower fields become 59.
TEST_F(AutostartTest, CountdownBorrowsDownward) {
    struct Row {
        Hms from, to;
    };
    const Row rows[] = {
        {{1, 0, 0}, {0, 59, 59}}, {{0, 1, 0}, {0, 0, 59}},   {{2, 30, 0}, {2, 29, 59}},
        {{0, 0, 7}, {0, 0, 6}},   {{10, 0, 0}, {9, 59, 59}},
    };
    Autostart &window = Autostart::instance();
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.from.h << ":" << row.from.m << ":" << row.from.s);
        setCountdown(window, row.from);
        // Calls the handler itself while the timer is off, so each row takes exactly one step.
        // None of the rows reaches zero, which is why no operation may have started at the end.
        window.tcountdown_Timer();
        EXPECT_EQ(countdownOf(window), row.to);
    }
    EXPECT_FALSE(operationStarted());
}

TEST_F(AutostartTest, StoredCountdownOutsideTheControlsLeavesThemAlone) {
    struct Row {
        std::int16_t h, m, s;
        Hms shown;
    };
    const Row rows[] = {
        {10, 59, 59, {10, 59, 59}}, // the largest the controls hold
        {15, 3, 4, {2, 3, 4}},      // hours 11 to 23 only from a hand-edited file
        {-1, 60, -5, {2, 3, 4}},
    };
    Autostart &window = Autostart::instance();
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.h << ":" << row.m << ":" << row.s);
        // A known reading that tells a value left alone from one forced into range: clamping would
        // turn 15 hours into 10, -1 into 0 and 60 minutes into 59, none of which matches 2:3:4.
        setCountdown(window, {2, 3, 4});
        Globals.AutostartHours = row.h;
        Globals.AutostartMinutes = row.m;
        Globals.AutostartSeconds = row.s;
        // Called directly because this window is not shown, so the stored values are read at this
        // exact point.
        window.Form_Activate();
        EXPECT_EQ(countdownOf(window), row.shown);
    }
    EXPECT_EQ(window.chor->Max(), 10);
}

TEST_F(AutostartTest, DatePageListsAndSwitching) {
    Autostart &window = Autostart::instance();
    const QDate today = QDate::currentDate();
    // The list runs from the present year to ten years on, both included, so an index is also the
    // distance from the present year.
    ASSERT_EQ(window.ano->ListCount(), 11);
    EXPECT_EQ(window.ano->List(0), QString::number(today.year()));
    EXPECT_EQ(window.ano->List(10), QString::number(today.year() + 10));
    EXPECT_EQ(window.ano->ListIndex(), 0);
    ASSERT_EQ(window.mes->ListCount(), 12);
    EXPECT_EQ(window.mes->List(0), "January");
    EXPECT_EQ(window.mes->List(11), "December");
    EXPECT_EQ(window.mes->ListIndex(), today.month() - 1);
    ASSERT_EQ(window.dia->ListCount(), 31);
    // Day items carry a leading blank, so a reader has to parse the number and not compare with
    // the bare digits.
    EXPECT_EQ(window.dia->List(0), " 1");
    EXPECT_EQ(window.dia->ListIndex(), today.day() - 1);
    EXPECT_TRUE(window.RealDate->Caption().contains(QString::number(today.year())));

    // The window is not shown in this test, so isVisible() would be false for both frames.
    // isVisibleTo asks whether a frame would appear if the window did. Tab 0 belongs to frame 2
    // and tab 1 to frame 1.
    EXPECT_FALSE(window.countframe[1]->isVisibleTo(&window));
    window.counttag->setCurrentIndex(1);
    EXPECT_TRUE(window.countframe[1]->isVisibleTo(&window));
    EXPECT_FALSE(window.countframe[2]->isVisibleTo(&window));
    window.counttag->setCurrentIndex(0);
    EXPECT_TRUE(window.countframe[2]->isVisibleTo(&window));
}

// A tick that has to correct the month stops there and leaves the day for the next tick. Within
// the right month a single tick corrects day, hour, minute and second in turn, each compared only
// while the larger units equal the present ones.
TEST_F(AutostartTest, ChosenMomentIsDraggedForwardToThePresent) {
    const QDateTime now = thisYearAt(6, 15, 12, 30, 45);
    struct Row {
        const char *name;
        QDateTime chosen;
        QDateTime afterOneTick;
        QDateTime afterTwoTicks;
    };
    // This is 15 January of the next year: its month is below June, yet it must stay as chosen
    // because the year already lies ahead.
    const QDateTime nextYear = now.addYears(1).addMonths(-5);
    // For example, 10 March 8:00:00 becomes 10 June 8:00:00, then 15 June 12:30:45. With 12:10:59
    // only the minute is behind, so it becomes 12:30:59 and keeps its later second.
    const Row rows[] = {
        {"earlier month, then its day", thisYearAt(3, 10, 8, 0, 0), thisYearAt(6, 10, 8, 0, 0),
         thisYearAt(6, 15, 12, 30, 45)},
        {"earlier day of this month", thisYearAt(6, 2, 20, 0, 0), thisYearAt(6, 15, 20, 0, 0),
         thisYearAt(6, 15, 20, 0, 0)},
        {"today, earlier hour", thisYearAt(6, 15, 9, 10, 5), thisYearAt(6, 15, 12, 30, 45),
         thisYearAt(6, 15, 12, 30, 45)},
        {"today, this hour, earlier minute", thisYearAt(6, 15, 12, 10, 59),
         thisYearAt(6, 15, 12, 30, 59), thisYearAt(6, 15, 12, 30, 59)},
        {"today, later hour", thisYearAt(6, 15, 13, 0, 0), thisYearAt(6, 15, 13, 0, 0),
         thisYearAt(6, 15, 13, 0, 0)},
        {"today, this minute, earlier second", thisYearAt(6, 15, 12, 30, 1),
         thisYearAt(6, 15, 12, 30, 45), thisYearAt(6, 15, 12, 30, 45)},
        {"later year", nextYear, nextYear, nextYear},
    };
    Autostart &window = Autostart::instance();
    window.Now = [now] { return now; };
    // With the real timer off, the two calls below are the only corrections, so "after one tick"
    // is exact.
    window.CDTimer->setEnabled(false);
    // Puts the controls back together as a moment. A day the month does not have gives an invalid
    // date, which equals none of the expected ones.
    auto chosen = [&window] {
        return QDateTime(QDate(int(basic::numericValue(window.ano->Text())),
                               window.mes->ListIndex() + 1,
                               int(basic::numericValue(window.dia->Text()))),
                         QTime(window.bh->Value(), window.bm->Value(), window.bs->Value()));
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        chooseMoment(window, row.chosen);
        window.CDTimer_Timer();
        EXPECT_EQ(chosen(), row.afterOneTick);
        // The second tick shows that the correction has settled: a moment that is no longer in the
        // past is not moved again.
        window.CDTimer_Timer();
        EXPECT_EQ(chosen(), row.afterTwoTicks);
    }
}

TEST_F(AutostartTest, DateWatchStartsAtTheChosenSecondOnly) {
    Autostart &window = openFromTheToolbar();
    // An hour ahead of the real clock, so the watch can match only through the replaced Now. The
    // value carries milliseconds that the controls cannot hold, so the match has to be made on
    // whole seconds.
    QDateTime now = QDateTime::currentDateTime().addSecs(3600);
    // Captured by reference, so assigning to now below moves the window's clock.
    window.Now = [&now] { return now; };
    window.CDTimer->setEnabled(false);
    window.counttag->setCurrentIndex(1);
    chooseMoment(window, now.addSecs(2));
    window.start->click();
    EXPECT_TRUE(window.tdata->Enabled());
    EXPECT_FALSE(window.ano->isEnabled());
    EXPECT_FALSE(window.bh->isVisible());
    EXPECT_FALSE(window.counttag->isEnabled());
    // The clock is still two seconds short of the chosen moment here, so this tick must pass
    // without a start.
    window.tdata->fire();
    EXPECT_FALSE(operationStarted());
    now = now.addSecs(2);
    window.tdata->fire();
    EXPECT_TRUE(operationStarted());
    EXPECT_FALSE(Autostart::loaded());
}

TEST_F(AutostartTest, DateThatDoesNotExistNeverStarts) {
    Autostart &window = Autostart::instance();
    const QDateTime april30 = QDateTime(QDate(QDate::currentDate().year() + 1, 4, 30), QTime(8, 0));
    // The clock stands on the moment first chosen, so with day 30 the watch would start at its
    // first tick. Day 31 is the one difference that prevents it.
    window.Now = [april30] { return april30; };
    // Keeps the date correction from changing the impossible day before the watch has looked at
    // it.
    window.CDTimer->setEnabled(false);
    window.counttag->setCurrentIndex(1);
    chooseMoment(window, april30);
    window.dia->setListIndex(30); // " 31"
    window.start->click();
    window.tdata->fire();
    EXPECT_FALSE(operationStarted());
    EXPECT_TRUE(Autostart::loaded());
}

TEST_F(AutostartTest, CancelDropsTheStartAndTheNextOpeningBeginsAfresh) {
    QPointer<Autostart> window = &openFromTheToolbar();
    // One second is the shortest wait that still counts down: a timer left running after Cancel
    // would start the operation at its first tick.
    setCountdown(*window, {0, 0, 1});
    window->start->click();
    window->cancelbutton->click();
    EXPECT_FALSE(Autostart::loaded());
    // Reads the object after it has been unloaded, which works because its deletion waits for the
    // event loop. This check must stay ahead of the wait below, after which the pointer is null.
    EXPECT_FALSE(window->tcountdown->Enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    EXPECT_FALSE(operationStarted());
    Autostart &again = openFromTheToolbar();
    EXPECT_TRUE(again.start->isVisibleTo(&again));
    EXPECT_TRUE(again.counttag->isEnabled());
    EXPECT_FALSE(again.tcountdown->Enabled());
    // Cancel drops the start but not the stored countdown: the click on start had already saved
    // 0:0:1, and the new window is filled from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdownOf(again) == Hms{0, 0, 1}; }, 5000));
}

// While the full-screen view holds the driver the capture window has none: a start that comes
// due then captures nothing, and the user is told so instead of the window closing as though the
// movie were being recorded. Back from the view, the next start records.
TEST_F(AutostartTest, AStartDueWhileTheFullScreenViewHoldsTheDriverSaysNothingWasCaptured) {
    Master &m = Master::instance();
    // Replaces the still-image mode from SetUp, so the start now means recording a movie to the
    // file named below.
    m.MainToolbar->click("movie");
    // The answer is queued before the click, because the file dialog is answered from the queue
    // while the click is still running.
    DialogSeam::push(folder.file("scheduled.avi"));
    m.MovieToolbar->click("filename");
    ASSERT_EQ(Globals.CaptureFileName, folder.file("scheduled.avi"));
    m.MovieSecondsControl->setValue(1);
    const QString told =
        "The automatic start found no capture device connected: nothing was captured.";
    struct Row {
        const char *name;
        bool dateWatch;
    };
    for (const Row row : {Row{"countdown", false}, Row{"date and time", true}}) {
        SCOPED_TRACE(row.name);
        // Drops dialogs recorded in an earlier round, so that lastShown() below can refer only to
        // this one.
        DialogSeam::clear();
        Autostart &window = openFromTheToolbar();
        const QDateTime now = QDateTime::currentDateTime().addSecs(3600);
        if (row.dateWatch) {
            window.Now = [now] { return now; };
            window.CDTimer->setEnabled(false);
            window.counttag->setCurrentIndex(1);
            // The chosen moment equals the fixed clock, so the first tick of the watch is already
            // due.
            chooseMoment(window, now);
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return countdownOf(window) == Hms{0, 0, 10};
                },
                5000));
            // With one second left, the single tick fired below brings the start.
            setCountdown(window, {0, 0, 1});
        }
        // The start comes when the test says, not when a real second has passed.
        for (ui::Timer *timer : {window.tcountdown, window.tdata})
            timer->setInterval(3600 * 1000);
        window.start->click();
        // Queued before the view opens, since the message box appears while the timer's handler is
        // still running and needs its answer then.
        DialogSeam::push(ui::vbOK);
        whileFullScreen([&] {
            // An empty family means the studio has let its driver go. Without that the tick would
            // record, and the round would prove nothing.
            ASSERT_EQ(VideoScreen::instance().DeviceFamily, "");
            (row.dateWatch ? window.tdata : window.tcountdown)->fire();
            EXPECT_FALSE(Autostart::loaded());
            EXPECT_EQ(m.StatusString->Caption(), told);
        });
        ASSERT_TRUE(DialogSeam::lastShown());
        EXPECT_EQ(DialogSeam::lastShown()->text, told);
        EXPECT_FALSE(QFileInfo::exists(Globals.CaptureFileName));
        // The studio must have its driver back before the next round, and before the recording at
        // the end.
        ASSERT_EQ(VideoScreen::instance().DeviceFamily, "vfw");
    }

    DialogSeam::clear();
    Autostart &window = openFromTheToolbar();
    // The countdown round stored 0:0:1 and the date round did not alter it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countdownOf(window) == Hms{0, 0, 1}; }, 5000));
    window.tcountdown->setInterval(3600 * 1000);
    window.start->click();
    window.tcountdown->fire();
    EXPECT_TRUE(DialogSeam::shown().empty());
    // Recording goes on after the tick returns. The flag alone is not enough, as it is also 0 when
    // no recording ever began, so the file must hold frames too.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return Globals.CaptureStatus.fCapturingNow == 0 &&
                   probeMovie(Globals.CaptureFileName).frames > 0;
        },
        30000));
}
