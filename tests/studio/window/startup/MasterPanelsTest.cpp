// The main window's panels, triggers, menus and small windows as a user meets them: the real
// window with no driver, dialogs answered through the dialog seam, the shell's opener and the
// volume control replaced by scripts that log what they were asked to start.
#include "common/msvideo/MSVIDEO.h"
#include "platform/joystick/StandInJoystick.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/VideoScreen.h"
#include "studio/movies/MovieViewer.h"
#include "studio/stills/Image.h"
#include "studio/window/AboutWindow.h"
#include "studio/window/Master.h"
#include "studio/window/Splash.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace studio;
using ui::DialogSeam;

class MasterPanelsTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("none");
    }
    void TearDown() override {
        if (Master::loaded()) DialogSeam::push(ui::vbYes);
        StudioFixture::TearDown();
    }
    Master &master() { return Master::instance(); }
    QString panelText(const char *key) { return master().MasterStatus->panel(key).Text(); }
    // A script that appends its arguments, one line per start, to a log file.
    QString loggingScript(const QString &name, const QString &log) {
        const QString script = folder.file(name);
        testing_support::writeFile(script, ("#!/bin/sh\necho \"$@\" >> '" + log + "'\n").toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }
};

TEST_F(MasterPanelsTest, TheMoviePanelKeepsALimitAndShowsItsRate) {
    Master &m = master();
    // A fresh start: the labels in two digits, a limit of one second, no rate yet.
    EXPECT_EQ(m.MovieFrameRateDisplay->Caption(), " 0 fps");
    EXPECT_EQ(Globals.MovieFrameRate, 0);
    EXPECT_EQ(m.MovieSecondsControl->Value(), 1);
    const struct {
        int hours, minutes, seconds;
        const char *h, *m, *s;
    } limits[] = {
        {0, 0, 7, "00", "00", "07"}, {2, 15, 0, "02", "15", "00"}, {0, 0, 0, "00", "00", "01"}};
    for (const auto &l : limits) {
        SCOPED_TRACE(l.s);
        m.MovieHoursControl->setValue(l.hours);
        m.MovieMinutesControl->setValue(l.minutes);
        m.MovieSecondsControl->setValue(l.seconds);
        m.MovieHoursControl->setValue(l.hours); // in either order
        EXPECT_EQ(m.MoviePanel->MovieHoursDisplay->Caption(), l.h);
        EXPECT_EQ(m.MoviePanel->MovieMinutesDisplay->Caption(), l.m);
        EXPECT_EQ(m.MoviePanel->MovieSecondsDisplay->Caption(), l.s);
    }

    m.MovieFrameRateControl->setValue(15);
    EXPECT_EQ(m.MovieFrameRateDisplay->Caption(), " 15 fps");
    EXPECT_EQ(msvideo::MicroSecondsPerFrame(Globals.MovieFrameRate), 66667);
    m.MoviePanel->MovieFrameRateDisplay_DblClick();
    EXPECT_EQ(m.MovieFrameRateControl->Value(), 29);
    EXPECT_EQ(Globals.MovieFrameRate, 29.97);
    EXPECT_EQ(m.MovieFrameRateDisplay->Caption(), " 29.97");
    EXPECT_EQ(msvideo::MicroSecondsPerFrame(Globals.MovieFrameRate), 33367);

    m.MovieDisableLimit->setValue(1);
    EXPECT_FALSE(m.MovieHoursControl->isEnabled());
    EXPECT_FALSE(m.MoviePanel->MovieSecondsDisplay->isEnabled());
    m.MovieDisableLimit->setValue(0);
    EXPECT_TRUE(m.MovieSecondsControl->isEnabled());
    EXPECT_EQ(m.MovieSecondsControl->Value(), 1); // the limit stays as it was

    EXPECT_EQ(m.MovieToolbar->button("2GB").Style(), ui::ButtonStyle::Check);
    EXPECT_EQ(m.MovieToolbar->button("writeinfo").ToolTipText(), "Write Other Information");
}

TEST_F(MasterPanelsTest, TheOutputKindSetsTheToolsAndTheFileName) {
    Master &m = master();
    m.FileMenu_Click(2);
    Globals.CaptureFileName = "/home/u/clip";
    const struct {
        int entry;
        const char *name;  // the capture file afterwards
        const char *panel; // the "filename" panel
        bool stamps, frameRate, fileButton, ftp;
    } rows[] = {{2, "/home/u/clip.jpg", "Filename: /home/u/clip.jpg", true, false, true, true},
                {0, "/home/u/clip.avi", "Filename: /home/u/clip.avi", false, true, true, false},
                {3, "/home/u/clip.bmp", "Filename: /home/u/clip.bmp", true, false, true, true},
                {5, "/home/u/clip.bmp", "", true, false, false, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.entry);
        m.MultipleImageMode->setListIndex(r.entry);
        EXPECT_EQ(Globals.CaptureFileName, r.name);
        EXPECT_EQ(panelText("filename"), r.panel);
        EXPECT_EQ(m.MultipleImageToolbar2->isEnabled(), r.stamps);
        EXPECT_EQ(m.MultipleImageText->isEnabled(), r.stamps);
        EXPECT_EQ(m.MultipleImageFrameRate->isEnabled(), r.frameRate);
        EXPECT_EQ(m.MultipleImageToolbar->button("filename").Enabled(), r.fileButton);
        EXPECT_EQ(m.MultipleImageToolbar->button("ftp").Enabled(), r.ftp);
        EXPECT_EQ(m.MultipleImageToolbar->button("effects").Enabled(), r.stamps);
        EXPECT_EQ(m.MultipleImageToolbar->button("writeinfo").Enabled(), r.frameRate);
    }
    EXPECT_EQ(m.MultipleImageMode->List(5), "Put On Clipboard!");

    // "Set Filename" proposes the current name under a filter of its kind; a cancel keeps it.
    m.MultipleImageMode->setListIndex(2);
    DialogSeam::pushCancel();
    m.MultipleImageToolbar->click("filename");
    EXPECT_EQ(DialogSeam::lastShown()->title, "Save as...");
    EXPECT_EQ(m.MasterDialog.Filter, "JPEG Image File (*.JPG)|*.JPG");
    EXPECT_EQ(Globals.CaptureFileName, "/home/u/clip.jpg");
    DialogSeam::push(folder.file("shots.jpg"));
    m.MultipleImageToolbar->click("filename");
    EXPECT_EQ(Globals.CaptureFileName, folder.file("shots.jpg"));
    EXPECT_EQ(panelText("filename"), "Filename: " + folder.file("shots.jpg"));

    // The interval keeps one second at least.
    m.MultipleImageSecondsControl->setValue(0);
    EXPECT_EQ(m.MultipleImageSecondsControl->Value(), 1);
    EXPECT_EQ(m.MultipleImagePanel->MultipleImageSecondsDisplay->Caption(), "01");
}

TEST_F(MasterPanelsTest, EachTriggerShowsItsOwnControls) {
    Master &m = master();
    EXPECT_FALSE(m.Shooter->isEnabled()); // until a series runs
    m.FileMenu_Click(2);
    const struct {
        const char *key;
        bool shoot, interval, motion;
    } rows[] = {{"timer", false, true, false},
                {"motion", false, false, true},
                {"joystick", true, false, false},
                {"manual", true, false, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        m.TriggerType->click(r.key);
        for (const char *key : {"manual", "timer", "motion", "joystick"})
            EXPECT_EQ(m.TriggerType->button(key).down(), qstrcmp(key, r.key) == 0) << key;
        EXPECT_EQ(m.Shooter->isVisibleTo(m.MultipleImagePanel), r.shoot);
        EXPECT_EQ(m.MultipleImageHoursControl->isVisibleTo(m.MultipleImagePanel), r.interval);
        EXPECT_EQ(
            m.MultipleImagePanel->MultipleImageSecondsDisplay->isVisibleTo(m.MultipleImagePanel),
            r.interval);
        EXPECT_EQ(m.MotionLabel->isVisibleTo(m.MultipleImagePanel), r.motion);
    }
    EXPECT_EQ(m.MotionLabel->Caption(), "Trigged by Motion");
    EXPECT_FALSE(m.MotionTimer->Enabled()); // nothing armed by a choice
}

TEST_F(MasterPanelsTest, TheAudioMenuAndTheFormatBoxesStayInStep) {
    Master &m = master();
    m.AudioMenu->click(4);
    EXPECT_EQ(m.AudioChannels->Text(), "Stereo");
    EXPECT_TRUE(m.AudioMenu->item(4)->isChecked());
    EXPECT_FALSE(m.AudioMenu->item(3)->isChecked());
    m.AudioMenu->click(7);
    EXPECT_EQ(m.AudioBits->Text(), "16 bit");
    EXPECT_TRUE(m.AudioMenu->item(7)->isChecked());
    m.SampleRateMenu->click(2);
    EXPECT_EQ(m.AudioRate->Text(), "22050 Hz");
    m.AudioRate->setListIndex(3); // by hand in the box
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.SampleRateMenu->item(i)->isChecked(), i == 3) << i;
    m.AudioChannels->setListIndex(-1);
    EXPECT_TRUE(m.AudioMenu->item(3)->isChecked()); // nothing chosen counts as mono
    m.AudioChannels->setListIndex(1);

    // The recorded format follows the boxes.
    VideoScreen::instance().fillAudioFormatFromPanel();
    EXPECT_EQ(Globals.AudioFormat.nSamplesPerSec, 44100u);
    EXPECT_EQ(Globals.AudioFormat.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(Globals.AudioFormat.nBlockAlign, 4);
    m.AudioMenu->click(3);
    m.AudioMenu->click(6);
    m.SampleRateMenu->click(0);
    VideoScreen::instance().fillAudioFormatFromPanel();
    EXPECT_EQ(Globals.AudioFormat.nAvgBytesPerSec, 8000u);
    EXPECT_EQ(Globals.AudioFormat.nBlockAlign, 1);

    m.AudioMenu->click(1);
    EXPECT_TRUE(m.MovieToolbar->button("audio").down());
    EXPECT_TRUE(m.AudioMenu->item(1)->isChecked());
    m.AudioMenu->click(0);
    EXPECT_FALSE(m.AudioRate->isEnabled());
}

TEST_F(MasterPanelsTest, TheVolumeItemsStartTheirCommandOrSayItIsMissing) {
    const QString log = folder.file("mixer.log");
    settings::saveSetting("MORVANEL", "Mixer", "Command", loggingScript("mixer", log));
    settings::saveSetting("MORVANEL", "Mixer", "RecordingCommand",
                          loggingScript("mixer", log) + " --tab=4");
    Master &m = master();
    ASSERT_TRUE(m.AudioMenu->item(13)->isEnabled());
    m.AudioMenu->click(13);
    m.AudioMenu->click(11);
    QTRY_COMPARE_WITH_TIMEOUT(testing_support::readFile(log).split('\n').size(), 3, 10000);
    EXPECT_TRUE(testing_support::readFile(log).contains("--tab=4\n"));
    EXPECT_EQ(m.AudioMenu->item(13)->text(), "Sound Volume");

    // A program that is not there: the items say so and stay greyed.
    m.unloadBy(CloseMode::Code);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings::saveSetting("MORVANEL", "Mixer", "Command", "no-such-mixer-program");
    settings::saveSetting("MORVANEL", "Mixer", "RecordingCommand", "no-such-mixer-program -r");
    freshStart();
    Master &again = master();
    EXPECT_FALSE(again.AudioMenu->item(13)->isEnabled());
    EXPECT_EQ(again.AudioMenu->item(13)->text(), "Sound Volume (no-such-mixer-program not found)");
    EXPECT_EQ(again.AudioMenu->item(11)->text(),
              "Recording Settings (no-such-mixer-program not found)");
}

TEST_F(MasterPanelsTest, FileOpenActsByTheEndingAndSaveProposesAParameterFile) {
    Master &m = master();
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(folder.file("shot.bmp"), "BMP");
    picture.save(folder.file("SHOT.JPG"), "JPG");
    picture.save(folder.file("shot.jpeg"), "JPG");
    testing_support::writeFile(folder.file("broken.bmp"), "not a picture");
    // Cut short, its headers promise rows the file does not hold.
    testing_support::writeFile(folder.file("cut.bmp"),
                               testing_support::readFile(folder.file("shot.bmp")).left(100));
    const auto images = [&] {
        int count = 0;
        for (QMdiSubWindow *child : m.ClientArea->subWindowList())
            if (qobject_cast<Image *>(child->widget())) ++count;
        return count;
    };
    const struct {
        const char *file;
        int imagesAfter;
        const char *message; // the last box, when one is told
    } rows[] = {{"shot.bmp", 1, nullptr},
                {"SHOT.JPG", 2, nullptr},
                {"shot.jpeg", 2, nullptr},
                {"broken.bmp", 3, "Bad file format."},
                {"cut.bmp", 4, "Bad file format."}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.file);
        DialogSeam::push(folder.file(r.file));
        if (r.message) DialogSeam::push(ui::vbOK);
        m.FileMenu_Click(5);
        EXPECT_EQ(images(), r.imagesAfter);
        if (r.message) {
            EXPECT_EQ(DialogSeam::lastShown()->text, r.message);
        }
    }
    EXPECT_EQ(m.ClientArea->subWindowList().last()->windowTitle(), "cut.bmp");

    const struct {
        const char *capture, *proposed;
    } names[] = {{"/home/u/clip.avi", "/home/u/clip.qsp"},
                 {"/home/u/clip", "/home/u/clip.qsp"},
                 {"/home/u/a.mpeg", "/home/u/a.qsp"}};
    for (const auto &n : names) {
        Globals.CaptureFileName = n.capture;
        DialogSeam::pushCancel();
        m.FileMenu_Click(6);
        EXPECT_EQ(m.MasterDialog.FileName, n.proposed);
    }
}

TEST_F(MasterPanelsTest, TheColourPickerKeepsItsOwnTitleAndBothSwatchesFollow) {
    Master &m = master();
    DialogSeam::pushCancel();
    m.FileMenu_Click(3); // leaves "Open AVI" as the dialog's title
    DialogSeam::push(0x0000ffu);
    m.ImageToolbar->click("datecolor");
    EXPECT_EQ(DialogSeam::lastShown()->kind, ui::DialogKind::Color);
    EXPECT_EQ(DialogSeam::lastShown()->title, "");
    EXPECT_EQ(Globals.StampDateColor, 0x0000ffu);
    EXPECT_EQ(m.MultipleImagePanel->MultipleImageDateColor->palette().window().color(),
              QColor(255, 0, 0));
    DialogSeam::pushCancel();
    m.MultipleImageToolbar2->click("textcolor");
    EXPECT_EQ(Globals.StampTextColor, 0u);

    // The effects marks toggle.
    m.Img_Effects->click(4);
    m.Img_Effects->click(4);
    EXPECT_FALSE(m.Img_Effects->item(4)->isChecked());
    m.Img_Effects->click(12);
    EXPECT_TRUE(m.Img_Effects->item(12)->isChecked());
    EXPECT_EQ(m.Img_Effects->item(12)->text(), "Solarize");
}

TEST_F(MasterPanelsTest, RecStopWithNoDeviceSaysSoAndStartsNothing) {
    Master &m = master();
    DialogSeam::push(ui::vbOK);
    m.OperationBar->click("record");
    EXPECT_EQ(DialogSeam::lastShown()->text, "No capture device is connected.");
    EXPECT_EQ(m.StatusString->Caption(), "No capture device is connected.");
    EXPECT_EQ(m.OperationBar->button("record").Image(), "record");
}

TEST_F(MasterPanelsTest, SplashAndAboutShowTheirVersionTexts) {
    const struct {
        int major, minor, revision;
        const char *splash, *about;
    } rows[] = {{3, 99, 240, "Version 3.99 Build 240", "Version: 3.99  Build: 240"},
                {4, 5, 0, "Version 4.05 Build ", "Version: 4.05  Build: 0"}};
    for (const auto &r : rows) {
        EXPECT_EQ(Splash::versionText(r.major, r.minor, r.revision), r.splash);
        EXPECT_EQ(AboutWindow::versionText(r.major, r.minor, r.revision), r.about);
    }
    Splash &splash = Splash::instance();
    EXPECT_EQ(splash.size(), QSize(500, 307));
    EXPECT_EQ(splash.Timer1->Interval(), 3000);
    Splash::unload();

    // The credits start 40 pixels into the strip and wrap once they have left it at the top.
    AboutWindow &about = AboutWindow::instance();
    const ProgramVersionNumbers version = programVersion();
    EXPECT_EQ(about.Build->text(),
              AboutWindow::versionText(version.major, version.minor, version.revision));
    EXPECT_EQ(about.AboutText->y(), 297 - 40);
    for (int tick = 0; tick < 859; ++tick)
        about.Timer1_Timer();
    EXPECT_EQ(about.AboutText->y(), -602);
    about.Timer1_Timer();
    EXPECT_EQ(about.AboutText->y(), 296);
    for (int tick = 0; tick < 899; ++tick)
        about.Timer1_Timer();
    EXPECT_EQ(about.AboutText->y(), 296);
    about.Command1->click();
    EXPECT_FALSE(AboutWindow::loaded());
}

// The hosted joystick control polls the stand-in stick; one shot per press of a button, only
// with the joystick trigger and a running series.
TEST_F(MasterPanelsTest, JoystickButtonSequencesShootThroughTheStandIn) {
    qputenv("MORVANEL_JOYSTICK", "sim");
    joystick::StandInJoystick::plug(0);
    Master &m = master();
    EXPECT_TRUE(m.Joystick1->FireEvents());
    EXPECT_EQ(m.Joystick1->Interval(), 100);
    EXPECT_EQ(m.Joystick1->JoystickNumber(), 0);
    EXPECT_TRUE(m.Joystick1->tmr->Enabled()); // the stored properties were applied
    int shots = 0;
    QObject::connect(m.Shooter, &QPushButton::clicked, [&] { ++shots; });
    m.FileMenu_Click(2);
    m.TriggerType->click("joystick");
    m.Shooter->setEnabled(true); // as a running series has it
    const auto press = [](bool first, bool second) {
        joystick::StandInJoystick::setButton(0, 0, first);
        joystick::StandInJoystick::setButton(0, 1, second);
    };
    const struct {
        bool first, second;
        int shotsAfter;
    } steps[] = {{true, false, 0},                                       // no release seen yet
                 {false, false, 0}, {true, false, 1},  {true, false, 1}, // held: one shot
                 {true, true, 1},   {false, false, 1}, {false, true, 2}, {false, false, 2}};
    for (const auto &step : steps) {
        press(step.first, step.second);
        m.Joystick1->RefreshValues(); // as a tick of its timer
        EXPECT_EQ(shots, step.shotsAfter) << step.first << step.second;
    }
    // Another trigger: a press shoots nothing.
    m.TriggerType->click("manual");
    press(true, false);
    m.Joystick1->RefreshValues();
    EXPECT_EQ(shots, 2);
    // The timer alone brings presses in.
    m.TriggerType->click("joystick");
    press(false, false);
    m.Joystick1->RefreshValues();
    press(true, false);
    EXPECT_TRUE(testing_support::waitUntil([&] { return shots == 3; }));
    joystick::StandInJoystick::unplug(0);
    qunsetenv("MORVANEL_JOYSTICK");
}

// Three equal columns of the panel's width, the value row two pixels into the caption row.
TEST_F(MasterPanelsTest, TheStatusPanelLaysItsLabelsOutInThreeColumns) {
    Master &m = master();
    CaptureStatusPanel &panel = *m.StatusPanel;
    panel.setMinimumWidth(0);
    panel.resize(352, 40); // 5280 twips: columns of 1760 twips
    panel.StatusPanel_Resize();
    const int column = 1760 / 15;
    EXPECT_EQ(panel.TimeCaption->geometry().left(), 0);
    EXPECT_EQ(panel.TimeCaption->width(), column);
    EXPECT_EQ(panel.DroppedCaption->x(), column);
    EXPECT_EQ(panel.DroppedString->x(), column);
    EXPECT_EQ(panel.StatusCaption->x(), 2 * column);
    EXPECT_EQ(panel.StatusString->x(), 2 * column);
    EXPECT_EQ(panel.StatusString->width(), column);
    EXPECT_EQ(panel.StatusTime->y(), panel.TimeCaption->height() - 2);
    EXPECT_EQ(panel.DroppedString->y(), panel.StatusTime->y());
}

// The position text is never cut, though the viewer lays itself out while it says "Openning...".
TEST_F(MasterPanelsTest, TheMovieViewersPositionTextFitsFromTheFirstShow) {
    master();
    auto *viewer = new MovieViewer;
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->Form_Load();
    viewer->MovieInfo->setCaption("Openning...");
    viewer->TopPic_Resize();
    viewer->MovieInfo->setCaption(MovieViewer::PositionText(0, 3723.5, 7322.25));
    EXPECT_GE(viewer->MovieInfo->width(),
              viewer->MovieInfo->fontMetrics().horizontalAdvance(viewer->MovieInfo->text()));
    viewer->close();
}

// On a fresh start the limit stands at one second, so the first Rec/Stop records a movie.
TEST_F(MasterPanelsTest, AFreshStartRecordsAMovieAtOnce) {
    Master &m = loadStudio("testcard");
    ASSERT_TRUE(driverConnected());
    Globals.CaptureFileName = folder.file("first.avi");
    m.OperationBar->click("record");
    EXPECT_EQ(m.StatusString->Caption(), "Recording");
    EXPECT_TRUE(testing_support::waitUntil([&] { return m.StatusString->Caption() == "Stopped"; }));
    EXPECT_GT(probeMovie(folder.file("first.avi")).frames, 0);
}

// The Window menu lists the open child windows below its items; choosing one brings it up.
TEST_F(MasterPanelsTest, TheWindowMenuListsTheChildWindows) {
    Master &m = master();
    m.EditMenu_Click(2); // Other Information
    m.EditMenu_Click(0); // a frame in a new image window
    QMenu *menu = m.WindowMenu->menu();
    Q_EMIT menu->aboutToShow();
    QStringList listed;
    QAction *otherInfo = nullptr;
    for (int i = m.WindowMenu->count(); i < menu->actions().size(); ++i) {
        QAction *entry = menu->actions()[i];
        if (entry->isSeparator()) continue;
        listed << entry->text();
        if (entry->text().contains("Other Information")) otherInfo = entry;
    }
    EXPECT_EQ(listed.size(), m.ClientArea->subWindowList().size());
    ASSERT_NE(otherInfo, nullptr);
    otherInfo->trigger();
    EXPECT_EQ(m.ClientArea->activeSubWindow()->windowTitle(), "Other Information");
    Q_EMIT menu->aboutToShow(); // listed afresh, not twice
    EXPECT_EQ(menu->actions().size(), m.WindowMenu->count() + 1 + listed.size());
}

// F1 anywhere in the studio opens its help file through the desktop's opener; with no help
// file, neither in the start folder nor beside the program, the user is told so.
TEST_F(MasterPanelsTest, F1OpensTheHelpFileOrSaysThereIsNone) {
    const QString log = folder.file("opened.log");
    settings::saveSetting("MORVANEL", "Shell", "Opener", loggingScript("opener", log));
    Master &m = master();
    m.show();
    QApplication::setActiveWindow(&m);
    ASSERT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + "/morvanel.html"));
    const size_t told = DialogSeam::shown().size();
    DialogSeam::push(ui::vbOK);
    m.HelpMenu->click(0);
    ASSERT_EQ(DialogSeam::shown().size(), told + 1);
    EXPECT_TRUE(DialogSeam::lastShown()->text.startsWith("No help file: morvanel.html is"));
    EXPECT_TRUE(testing_support::readFile(log).isEmpty());

    testing_support::writeFile(Globals.AppFolder + "morvanel.html", "<html></html>");
    QTest::keyClick(&m, Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(testing_support::readFile(log),
                              (Globals.AppFolder + "morvanel.html\n").toUtf8(), 10000);
    EXPECT_EQ(FindHelpFile(), HelpFile());
}

// xdg-open on a machine with no browser starts, finds no program for the page and ends with
// status 3; an opener that is not there does not start at all. Either way the user is told
// which help file no program could open, at each F1; an opener that takes the page tells
// nothing.
TEST_F(MasterPanelsTest, F1SaysWhichHelpFileNoProgramCouldOpen) {
    const QString log = folder.file("opened.log");
    const QString noBrowser = folder.file("no-browser-opener");
    testing_support::writeFile(
        noBrowser, ("#!/bin/sh\necho \"$@\" >> '" + log +
                    "'\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")
                       .toUtf8());
    QFile::setPermissions(noBrowser, QFile::permissions(noBrowser) | QFile::ExeOwner);
    Master &m = master();
    m.show();
    QApplication::setActiveWindow(&m);
    const QString help = Globals.AppFolder + "morvanel.html";
    testing_support::writeFile(help, "<html></html>");
    const QString told = "No program could open the help file " + help + ".";
    const auto pressF1AndWaitToBeTold = [&] {
        const size_t before = DialogSeam::shown().size();
        DialogSeam::push(ui::vbOK);
        QTest::keyClick(&m, Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(DialogSeam::shown().size(), before + 1, 10000);
        EXPECT_EQ(DialogSeam::lastShown()->text.toStdString(), told.toStdString());
    };

    settings::saveSetting("MORVANEL", "Shell", "Opener", noBrowser);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        pressF1AndWaitToBeTold();
        EXPECT_EQ(testing_support::readFile(log).count('\n'), press);
    }

    settings::saveSetting("MORVANEL", "Shell", "Opener", loggingScript("opener", log));
    const size_t beforeOpened = DialogSeam::shown().size();
    QTest::keyClick(&m, Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(testing_support::readFile(log).count('\n'), 3, 10000);
    settings::saveSetting("MORVANEL", "Shell", "Opener", folder.file("no-such-opener"));
    pressF1AndWaitToBeTold();
    // The one box is the missing opener's: the page taken by the opener before told nothing.
    EXPECT_EQ(DialogSeam::shown().size(), beforeOpened + 1);
}
