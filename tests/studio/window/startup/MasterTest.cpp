/*
 * Drives the studio's main window with no capture driver, calling its timer handlers directly or
 * clicking its controls, then reading captions, panels, button states and Globals. What the load
 * should see, such as Globals, saved settings or a command line, must be in place before the first
 * call of master(), because that call loads the window. Dialogs are answered from a script: the
 * answer is pushed before the action that opens the box, and DialogSeam::lastShown() tells
 * afterwards what the user would have read.
 */
#include "studio/window/Master.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace studio;
using ui::DialogSeam;

// Each test loads a fresh main window in a program folder of its own and unloads it after.
class MasterTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("none"); // the window alone, no driver connected
    }
    void TearDown() override {
        // In case a test left a close by the user pending.
        if (Master::loaded()) DialogSeam::push(ui::vbYes);
        StudioFixture::TearDown();
    }
    // Loads the window on first use and returns the same one until it is unloaded; a call after
    // that would load a new one, so tests ask Master::loaded() when they only want to know.
    Master &master() { return Master::instance(); }
    QString panelText(const char *key) { return master().MasterStatus->panel(key).Text(); }
};

TEST_F(MasterTest, LoadFillsTheListsAndShowsOnlyTheMovieBand) {
    Master &m = master();
    EXPECT_EQ(m.windowTitle(), "Video Morvanel Suite - Video Morvanel 2003 Version 2.05");
    // Entry i reads i + 1 in two digits, so index 39 is "40 FPS" and the "10 FPS" chosen at load
    // is index 9.
    ASSERT_EQ(m.previewrate->ListCount(), 40);
    EXPECT_EQ(m.previewrate->List(0), "01 FPS");
    EXPECT_EQ(m.previewrate->List(39), "40 FPS");
    EXPECT_EQ(m.previewrate->Text(), "10 FPS");
    // These two lists put a blank before the number instead of padding it with a zero, and the
    // blank stays in front of two digits: " 1 FPS", " 11 FPS".
    for (ui::ComboBox *list : {m.MultipleImageFrameRate, m.AVIBuildFPS}) {
        ASSERT_EQ(list->ListCount(), 30);
        EXPECT_EQ(list->List(0), " 1 FPS");
        EXPECT_EQ(list->Text(), " 11 FPS");
    }
    EXPECT_EQ(m.MultipleImageMode->ListIndex(), 0);
    EXPECT_EQ(m.ImageTextPosition->List(m.ImageTextPosition->ListIndex()), "Top Left");
    EXPECT_TRUE(m.TriggerType->button("manual").down());
    EXPECT_FALSE(m.DeviceToolbar->button("fullscreen").Enabled());
    for (const char *band : {"device", "operation", "movie"})
        EXPECT_TRUE(m.MasterBar->band(band).Visible()) << band;
    for (const char *band : {"image", "multiple", "avibuilder"})
        EXPECT_FALSE(m.MasterBar->band(band).Visible()) << band;
    // After a plain load only the status pump runs; the other three timers wait until something
    // arms them.
    EXPECT_TRUE(m.MasterTimer->Enabled());
    EXPECT_FALSE(m.MasterTimer2->Enabled());
    EXPECT_FALSE(m.MotionTimer->Enabled());
    EXPECT_FALSE(m.MultipleImageTimer->Enabled());
    m.show();
    EXPECT_GE(m.width(), 665); // the load asks for 650; a normal window is never narrower
}

TEST_F(MasterTest, ARateBelowOneSelectsTwelveFramesPerSecond) {
    // Zero lies below the list's first entry, 1, and has to be set before master(), since the load
    // is what replaces it.
    Globals.PreviewFrameRate = 0;
    EXPECT_EQ(master().previewrate->Text(), "12 FPS");
    EXPECT_EQ(Globals.PreviewFrameRate, 12); // the list's own click handler ran
}

TEST_F(MasterTest, ACommandLineNamingNoFileIsReportedWhole) {
    setCommandLine("\"" + folder.file("missing.qsp") + "\"");
    // The box opens during the load itself, so its answer is queued before master() is called.
    DialogSeam::push(ui::vbOK);
    master();
    ASSERT_TRUE(DialogSeam::lastShown());
    EXPECT_EQ(DialogSeam::lastShown()->text, "Cannot open \"" + folder.file("missing.qsp") + "\"");
    EXPECT_EQ(DialogSeam::lastShown()->title, "Video Morvanel 2003");
}

TEST_F(MasterTest, OnlyTheUsersCloseAsksAndNoStillLeavesTheFlagsWritten) {
    // AutoPlay differs from the other two flags, so writing it under either of their keys would
    // show.
    Globals.PopUpViewer = "1";
    Globals.AutoPlay = "0";
    Globals.EventSounds = "1";
    // Read before the close, because the question begins with the window's caption.
    const QString caption = master().windowTitle();
    DialogSeam::push(ui::vbNo);
    EXPECT_FALSE(master().close());
    EXPECT_TRUE(Master::loaded());
    EXPECT_EQ(DialogSeam::lastShown()->text, caption + "\r\n\r\nAre you sure you want to quit ?");
    EXPECT_EQ(settings::getSetting("QN", "QN", "PUMV"), "1");
    EXPECT_EQ(settings::getSetting("QN", "QN", "AP"), "0");
    EXPECT_EQ(settings::getSetting("QN", "QN", "ES"), "1");

    // File, Exit closes without a question: the scripted answer stays unused.
    DialogSeam::clear();
    // Had Exit asked, this No would have been used up and the window kept, failing both checks
    // below.
    DialogSeam::push(ui::vbNo);
    master().FileMenu->click(11);
    EXPECT_FALSE(Master::loaded());
    EXPECT_TRUE(DialogSeam::pending());
}

TEST_F(MasterTest, TheStatusPumpKeepsTheStatusBarCurrent) {
    Master &m = master();
    Globals.CaptureFileName.clear();
    m.MasterTimer_Timer();
    EXPECT_EQ(Globals.CaptureFileName, QDir::homePath() + "/capture.avi");
    // The panel shows the name in lower case while Globals keeps its capitals, so the two can
    // differ in the folder part.
    EXPECT_EQ(panelText("filename"), "Filename: " + Globals.CaptureFileName.toLower());
    EXPECT_EQ(panelText("filesize"), Master::MakerWebSite);
    EXPECT_TRUE(panelText("diskcap").startsWith("Free Space : "))
        << panelText("diskcap").toStdString();
    EXPECT_TRUE(panelText("diskcap").endsWith(" Mb"));
}

TEST_F(MasterTest, TheIntervalTriggerCountsDownThenShoots) {
    Master &m = master();
    // With an interval of 3 the first two ticks leave 2 and 1 seconds, the third shoots instead of
    // showing 0, and the fourth starts the next countdown at 2 again.
    Globals.ShotInterval = 3;
    Globals.ShotElapsed = 0;
    // A tick that shoots says "Capturing"; the shot then numbers its image.
    const QString expected[] = {" 2 seconds to capture another frame",
                                " 1 seconds to capture another frame", "Image no. 1",
                                " 2 seconds to capture another frame"};
    for (const QString &status : expected) {
        m.MultipleImageTimer_Timer();
        EXPECT_EQ(m.StatusString->Caption(), status);
    }
    // The image number carries on from the series above, and the countdown begun by its fourth
    // tick does not hold the shot back.
    Globals.ShotInterval = 0; // no interval: every tick shoots
    m.MultipleImageTimer_Timer();
    EXPECT_EQ(m.StatusString->Caption(), "Image no. 2");
    EXPECT_EQ(Globals.ShotElapsed, 0);
}

TEST_F(MasterTest, TheStatusResetClearsOnlyAColouredDroppedFrameCount) {
    Master &m = master();
    m.DroppedString->setCaption("3");
    m.MasterTimer2->setEnabled(true);
    // The colour decides, not the text: the same "3" survives this tick and is cleared by the next
    // one, which also stops the timer.
    m.MasterTimer2_Timer();
    EXPECT_EQ(m.DroppedString->Caption(), "3"); // white: left as it is
    EXPECT_TRUE(m.MasterTimer2->Enabled());
    m.DroppedString->setForeColor(ui::rgb(250, 0, 0));
    m.MasterTimer2_Timer();
    EXPECT_EQ(m.DroppedString->Caption(), "");
    EXPECT_FALSE(m.MasterTimer2->Enabled());
}

TEST_F(MasterTest, ArmingTheMotionDetectorWarnsInOverlayAndTheRecordButtonBringsItBack) {
    Master &m = master();
    // Any value but zero would do here; it makes the reset by arming visible.
    Globals.MotionReference = 12.5;
    // With overlay down, arming first shows a warning; once that is answered, the detector is
    // armed all the same.
    m.DeviceToolbar->button("overlay").setValue(1);
    DialogSeam::push(ui::vbOK);
    m.OperationBar->click("motion");
    EXPECT_EQ(DialogSeam::lastShown()->title, "Warning");
    EXPECT_EQ(Globals.MotionReference, 0);
    EXPECT_EQ(m.OperationBar->button("record").Image(), "stop");
    EXPECT_FALSE(m.OperationBar->button("motion").Enabled());
    EXPECT_TRUE(m.MotionTimer->Enabled());

    m.MasterTimer_Timer(); // "record" still shows "stop": the detector stays armed
    EXPECT_FALSE(m.OperationBar->button("motion").Enabled());
    // The button's image is the state the status pump goes by, so changing it is enough for the
    // next tick to enable "motion" again.
    m.OperationBar->button("record").setImage("record");
    m.MasterTimer_Timer();
    EXPECT_TRUE(m.OperationBar->button("motion").Enabled());
}

TEST_F(MasterTest, AJoystickPressShootsOncePerReleaseWithTheJoystickTrigger) {
    Master &m = master();
    int shots = 0;
    QObject::connect(m.Shooter, &QPushButton::clicked, [&] { ++shots; });
    // Otherwise the control's own polling could call the handler between the scripted steps and
    // upset the count.
    m.Joystick1->setFireEvents(false); // the test plays the joystick's part
    // The button state is the handler's last argument, 0 meaning released; shotsAfter is the
    // running total, not the shots of one step.
    struct Step {
        int button;
        int shotsAfter;
    };
    m.Joystick1_Refresh(1, 0, 0, 0);
    m.Joystick1_Refresh(1, 0, 0, 1); // the manual trigger is down: no shot
    EXPECT_EQ(shots, 0);

    m.TriggerType->button("joystick").setValue(1);
    EXPECT_FALSE(m.TriggerType->button("manual").down());
    m.Shooter->setEnabled(true); // as a running series has it
    // The release seen under the manual trigger still counts.
    const Step steps[] = {{1, 1}, {1, 1}, {0, 1}, {1, 2}, {2, 2}, {0, 2}, {3, 3}};
    // A held 1 adds nothing, and going from 1 to 2 without a 0 between adds nothing either. After
    // a release, 3 counts as one press, which makes the third shot.
    for (const auto &step : steps) {
        m.Joystick1_Refresh(1, 10, 20, step.button);
        EXPECT_EQ(shots, step.shotsAfter) << "button " << step.button;
    }
    // A disabled button ignores click(), so even a proper release and press leaves the total at 3.
    m.Shooter->setEnabled(false);
    m.Joystick1_Refresh(1, 0, 0, 0);
    m.Joystick1_Refresh(1, 0, 0, 1);
    EXPECT_EQ(shots, 3);
}

TEST_F(MasterTest, AllControlsSwitchesTheCaptureControlsButNotTheOperationBar) {
    Master &m = master();
    // The button is disabled after a load, so it is enabled here to show that AllControls(false)
    // leaves it alone.
    m.Shooter->setEnabled(true); // as a running series has it
    m.AllControls(false);
    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (QWidget *control :
         {static_cast<QWidget *>(m.DeviceToolbar), static_cast<QWidget *>(m.previewrate),
          static_cast<QWidget *>(m.MainToolbar), static_cast<QWidget *>(m.TriggerType),
          static_cast<QWidget *>(m.AudioRate), static_cast<QWidget *>(m.MoviePanel)})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(m.OperationBar->isEnabled());
    EXPECT_TRUE(m.Shooter->isEnabled());
    EXPECT_TRUE(m.MultipleImageFrameRate->isEnabled());
    m.AllControls(true);
    EXPECT_TRUE(m.MainToolbar->isEnabled());
    EXPECT_TRUE(m.MovieFrameRateControl->isEnabled());
}

TEST_F(MasterTest, TheViewerButtonAsksForAMovieAndACancelEndsQuietly) {
    Master &m = master();
    DialogSeam::pushCancel();
    m.MainToolbar->click("viewer");
    ASSERT_TRUE(DialogSeam::lastShown());
    // The last dialog shown is still the file dialog, so the cancel was followed by no message
    // box.
    EXPECT_EQ(DialogSeam::lastShown()->kind, ui::DialogKind::OpenFile);
    EXPECT_EQ(DialogSeam::lastShown()->title, "Open AVI");
    EXPECT_EQ(m.MasterDialog.Filter, "Movie File (*.avi)|*.avi|");
}

TEST_F(MasterTest, TheMovieFrameRateShowsWithItsLeadingBlank) {
    Master &m = master();
    m.MovieFrameRateControl->setValue(25);
    EXPECT_EQ(m.MovieFrameRateDisplay->Caption(), " 25 fps");
    EXPECT_EQ(Globals.MovieFrameRate, 25);
}

TEST_F(MasterTest, TheWebSitePanelAndTheMenusReachTheShell) {
    const QString opened = folder.file("opened");
    const QString opener = folder.file("opener");
    testing_support::writeFile(opener,
                               ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n").toUtf8());
    // The script is started as a program, so its owner needs the execute permission.
    QFile::setPermissions(opener, QFile::permissions(opener) | QFile::ExeOwner);
    settings::saveSetting("MORVANEL", "Shell", "Opener", opener);
    settings::saveSetting("MORVANEL", "SystemInformation", "Command", "");

    Master &m = master();
    m.MasterStatus->click(3);
    // The opener runs as a process of its own, so its log is polled for up to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(testing_support::readFile(opened),
                              (Master::MakerWebSite + "\n").toUtf8(), 10000);
    // The next comparison covers the whole log, so a line added by this click would fail it.
    m.MasterStatus->click(1); // other panels do nothing
    // The page must exist before the menu item is clicked; with no help file the user gets a
    // message box and the opener is not started.
    testing_support::writeFile(HelpFile(), "<html></html>");
    m.HelpMenu->click(0); // the help file in the program's folder
    QTRY_COMPARE_WITH_TIMEOUT(testing_support::readFile(opened),
                              (Master::MakerWebSite + "\n" + HelpFile() + "\n").toUtf8(), 10000);

    DialogSeam::push(ui::vbOK);
    m.FileMenu->click(9);
    EXPECT_EQ(DialogSeam::lastShown()->text, "System Information Is Unavailable At This Time");
}
