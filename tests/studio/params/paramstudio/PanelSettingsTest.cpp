// What the user set in any panel survives a restart in whichever mode the studio was left,
// through the panel files beside the state files.
#include "studio/params/PanelSettings.h"
#include "platform/ui/DialogSeam.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace studio;

namespace {

Master &master() {
    return Master::instance();
}

// Every panel away from its start-up state.
void setEveryPanel() {
    Master &m = master();
    // Each FileMenu_Click opens the mode whose controls are set next: 0 movie, 1 image, 2 multiple
    // image. The function ends in multiple-image mode, so callers pick the mode to leave from
    // afterwards.
    m.FileMenu_Click(0);
    // The double-click sets 29.97 while the rate control reads 29, so the control's value alone
    // would not bring the rate back.
    m.MoviePanel->MovieFrameRateDisplay_DblClick();
    m.MovieHoursControl->setValue(1);
    m.MovieMinutesControl->setValue(2);
    m.MovieSecondsControl->setValue(3);
    m.AudioRate->setListIndex(2);
    m.FileMenu_Click(1);
    m.ImageToolbar->button("date").setValue(1);
    m.ImageDatePosition->setListIndex(4);
    m.ImageText->setText("still &DATE");
    m.FileMenu_Click(2);
    m.MultipleImageMode->setListIndex(1);
    // Goes through the click handler because pressing one trigger must release the others;
    // expectEveryPanel checks that "manual" is up.
    m.MultipleImagePanel->TriggerType_ButtonClick(m.TriggerType->button("timer"));
    m.MultipleImageMinutesControl->setValue(5);
    m.MultipleImageText->setText("series &FRM&");
    m.MultipleImageToolbar->button("ftp").setValue(1);
    // The "$$" and the space must come back unchanged, and "pa$$" is what the first test searches
    // the files for.
    Globals.FtpTarget = {"127.0.0.1", "cam", "pa$$ word", "/up", 2121};
    Globals.StampTimeColor = 0x0000ff;
    Globals.StampDateColor = 0x00ff00;
    Globals.AviOtherInfo[1] = "Ann";
}

void expectEveryPanel() {
    Master &m = master();
    EXPECT_EQ(Globals.MovieFrameRate, 29.97);
    EXPECT_TRUE(m.MovieFrameRateDisplay->Caption().endsWith("29.97"));
    EXPECT_EQ(m.MovieFrameRateControl->Value(), 29);
    EXPECT_EQ(m.MovieHoursControl->Value(), 1);
    EXPECT_EQ(m.MovieMinutesControl->Value(), 2);
    EXPECT_EQ(m.MovieSecondsControl->Value(), 3);
    EXPECT_EQ(m.AudioRate->ListIndex(), 2);
    EXPECT_TRUE(m.ImageToolbar->button("date").down());
    EXPECT_EQ(m.ImageDatePosition->ListIndex(), 4);
    EXPECT_EQ(m.ImageText->text(), "still &DATE");
    EXPECT_EQ(m.MultipleImageMode->ListIndex(), 1);
    EXPECT_TRUE(m.TriggerType->button("timer").down());
    EXPECT_FALSE(m.TriggerType->button("manual").down());
    EXPECT_EQ(m.MultipleImageMinutesControl->Value(), 5);
    EXPECT_EQ(m.MultipleImageText->text(), "series &FRM&");
    EXPECT_TRUE(m.MultipleImageToolbar->button("ftp").down());
    EXPECT_EQ(Globals.FtpTarget.URL, "127.0.0.1");
    EXPECT_EQ(Globals.FtpTarget.Username, "cam");
    EXPECT_EQ(Globals.FtpTarget.Password, "pa$$ word");
    EXPECT_EQ(Globals.FtpTarget.Directory, "/up");
    EXPECT_EQ(Globals.FtpTarget.Port, 2121);
    EXPECT_EQ(Globals.StampTimeColor, 0x0000ffu);
    EXPECT_EQ(Globals.StampDateColor, 0x00ff00u);
    EXPECT_EQ(Globals.AviOtherInfo[1], "Ann");
}

} // namespace

class PanelSettingsTest : public StudioFixture {
protected:
    // Closing writes the files that the next start reads. A failed ASSERT_TRUE leaves only this
    // function, so the calling test still runs on.
    void restart() {
        ASSERT_TRUE(master().unloadBy(CloseMode::Code));
        // deleteLater only queues a deletion; sending the queued events here destroys the old
        // window before the new start.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        freshStart();
        master();
    }
};

TEST_F(PanelSettingsTest, EveryPanelSurvivesARestartInEachMode) {
    loadStudio("none");
    const struct {
        const char *mode;
        int fileMenuItem;
        const char *band;
    } modes[] = {{"movie", 0, "movie"}, {"image", 1, "image"}, {"multiple", 2, "multiple"}};
    for (const auto &mode : modes) {
        SCOPED_TRACE(mode.mode);
        setEveryPanel();
        master().FileMenu_Click(mode.fileMenuItem);
        // Set after the panels, because choosing an output kind can rename the capture file.
        Globals.CaptureFileName = folder.file("clip.avi");
        restart();
        EXPECT_TRUE(master().MasterBar->band(mode.band).Visible());
        expectEveryPanel();
    }
    // The password is never stored in the clear.
    for (const QString &file : panelSettingsFiles(Globals.AppFolder + "qnsr.qn2"))
        EXPECT_FALSE(testing_support::readFile(file).contains("pa$$")) << file.toStdString();
}

// The builder's state file names no mode; what the panels hold must outlive it all the same,
// through a change of device in the builder and a restart from it.
TEST_F(PanelSettingsTest, ThePanelsSurviveTheAviBuilder) {
    Master &m = loadStudio("testcard");
    setEveryPanel();
    Globals.CaptureFileName = folder.file("clip.avi");
    m.MainToolbar->click("avibuilder");
    // The change of driver tests the panels without a restart; the close further down tests them
    // again through the files.
    m.DeviceToolbar->clickMenu("device", 1);
    ASSERT_TRUE(driverConnected());
    expectEveryPanel();
    master().MainToolbar->click("avibuilder");
    restart();
    // The builder stores no capture mode, so the next start falls back to movie mode.
    EXPECT_TRUE(master().MasterBar->band("movie").Visible());
    expectEveryPanel();
}

TEST_F(PanelSettingsTest, AMissingKeyLeavesItsControlAndAnotherPanelNeverRenamesTheFile) {
    loadStudio("none");
    master().FileMenu_Click(0);
    Globals.CaptureFileName = folder.file("clip.avi");
    // The steps of restart() are written out because the panel file has to be replaced between the
    // close and the next start; written earlier, it would be overwritten by the close.
    ASSERT_TRUE(master().unloadBy(CloseMode::Code));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the output kind is left in the multiple-image panel's file: JPEG pictures.
    const QString multiple = Globals.AppFolder + "qnsr.qn2.multiple";
    // This replaces the whole file, so the panel's other keys are missing at the next start. "%20"
    // is the escaped space of a settings key.
    testing_support::writeFile(multiple, "[General]\nMultiple%20Image%20Type=2\n");
    freshStart();
    Master &m = master();
    EXPECT_TRUE(m.MasterBar->band("movie").Visible());
    EXPECT_EQ(m.MultipleImageMode->ListIndex(), 2);
    // Choosing JPEG by hand renames the capture file; loading that kind for a panel that is not
    // showing must leave the movie's name alone.
    EXPECT_EQ(Globals.CaptureFileName, folder.file("clip.avi"));
    EXPECT_TRUE(m.TriggerType->button("manual").down()); // no trigger stored: as it was
    EXPECT_EQ(m.MasterStatus->panel("filename").Text(), "Filename: " + folder.file("clip.avi"));
}
