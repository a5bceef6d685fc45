/*
 * Drives the preferences dialog and the movie-text form through their controls and click handlers,
 * then compares the globals with the settings store. Preferences loads its controls from the store
 * and, on OK, writes numbers to both store and globals, while its three flags stop at the globals
 * until the main window unloads. The text form has no such step: an edit goes straight into the
 * global text of the selected entry.
 */
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/window/Master.h"
#include "studio/window/OtherInfo.h"
#include "studio/window/Preferences.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace studio;

class SmallWindows : public ::testing::Test {
protected:
    // The config folder must be set first, because ReadSettingsAfterSplash reads the store found
    // through it. Globals outlive a test, so they are reset here.
    void SetUp() override {
        qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
        Globals = StudioGlobals{};
        FixProgramFolder(folder.path());
        SetStartDefaults();
        ReadSettingsAfterSplash(); // the start-up globals at their defaults
    }
    // The windows are single instances that would carry over into the next test. No event loop
    // runs here, so deletions posted with deleteLater are carried out by hand.
    void TearDown() override {
        Preferences::unload();
        if (Master::loaded()) Master::instance().unloadBy(CloseMode::Code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The fallback text tells a key that was never written from one stored as an empty string.
    static QString stored(const char *section, const char *key) {
        return settings::getSetting("QN", section, key, "<absent>");
    }
    testing_support::TempFolder folder;
};

TEST_F(SmallWindows, PreferencesOnAFreshInstallationAndOkWithoutChanges) {
    Preferences &dialog = Preferences::instance();
    EXPECT_EQ(dialog.PopUpViewer->Value(), 0);
    EXPECT_EQ(dialog.Autoplay->Value(), 0);
    EXPECT_EQ(dialog.ESounds->Value(), 1);
    // For the same missing key the dialog falls back to 90 and the start to 100, so OK without any
    // change still moves the global from 100 to 90.
    EXPECT_EQ(dialog.JpegCompression->value(), 90); // while the start read 100
    EXPECT_EQ(Globals.JpegQuality, 100);
    EXPECT_EQ(dialog.Motion->value(), 5);
    EXPECT_EQ(dialog.OverwriteQuestion->Value(), 1);
    EXPECT_EQ(dialog.HangUp->Value(), 1);

    dialog.ok_Click();
    EXPECT_FALSE(Preferences::loaded());
    // Numbers are stored with a leading space, so whatever reads them back must accept it.
    EXPECT_EQ(stored("JPEG", "Compression"), " 90");
    EXPECT_EQ(stored("MD", "SENSE"), " 5");
    EXPECT_EQ(stored("MD", "OQ"), " 1");
    EXPECT_EQ(stored("NET", "HANGUP"), " 1");
    EXPECT_EQ(Globals.JpegQuality, 90);
    EXPECT_EQ(Globals.MotionSensitivity, 5);
    EXPECT_EQ(Globals.PopUpViewer, "0");
    EXPECT_EQ(Globals.AutoPlay, "0");
    EXPECT_EQ(Globals.EventSounds, "1");
    // The three flags reach the store only when the main window closes.
    EXPECT_EQ(stored("QN", "PUMV"), "<absent>");
    // What the dialog stored reads back at the next start.
    EXPECT_EQ(JpegQualitySetting(), 90);
    EXPECT_EQ(MotionSensitivitySetting(), 5);
}

TEST_F(SmallWindows, PreferencesCancelStoresNothingAndOddStoredValuesShowInRange) {
    settings::saveSetting("QN", "JPEG", "Compression", "250");
    settings::saveSetting("QN", "MD", "SENSE", "0");
    settings::saveSetting("QN", "MD", "OQ", "7");
    settings::saveSetting("QN", "NET", "HANGUP", " 0");
    Preferences &dialog = Preferences::instance();
    // Out-of-range values are pulled to the nearest limit: 250 shows as 100 and a sensitivity of 0
    // as 1. Any limit change shows up here.
    EXPECT_EQ(dialog.JpegCompression->value(), 100);
    EXPECT_EQ(dialog.Motion->value(), 1);
    EXPECT_EQ(dialog.OverwriteQuestion->Value(), 1);
    EXPECT_EQ(dialog.HangUp->Value(), 0);

    dialog.PopUpViewer->setValue(1);
    dialog.JpegCompression->setValue(42);
    dialog.Motion->setValue(9);
    dialog.HangUp->setValue(1);
    dialog.Cancelar_Click();
    EXPECT_EQ(Globals.PopUpViewer, "");
    // Still the start's default, as 250 was saved after SetUp had read the store.
    EXPECT_EQ(Globals.JpegQuality, 100);
    EXPECT_EQ(stored("JPEG", "Compression"), "250");
    EXPECT_EQ(stored("NET", "HANGUP"), " 0");

    Preferences &again = Preferences::instance(); // a fresh dialog, loaded again
    again.PopUpViewer->setValue(1);
    again.Motion->setValue(9);
    again.ok_Click();
    EXPECT_EQ(Globals.PopUpViewer, "1");
    EXPECT_EQ(Globals.MotionSensitivity, 9);
    EXPECT_EQ(stored("MD", "SENSE"), " 9");

    // The flag reaches the store when the main window closes, for the next start.
    Master::instance().unloadBy(CloseMode::Code);
    EXPECT_EQ(stored("QN", "PUMV"), "1");
}

TEST_F(SmallWindows, OtherInfoEditsTheSelectedTextAsItIsTyped) {
    Globals.AviOtherInfo[0] = "(c) 2003";
    Master::instance().EditMenu->click(2);
    ASSERT_TRUE(OtherInfo::loaded());
    OtherInfo &form = OtherInfo::instance();
    EXPECT_EQ(form.InfoItems->ListIndex(), 0);
    EXPECT_EQ(form.TextItems->text(), "(c) 2003");

    form.InfoItems->setListIndex(1);
    form.TextItems->setText("ab");
    // setText leaves the cursor at the end, so the insert makes "abc".
    form.TextItems->insert("c");
    EXPECT_EQ(Globals.AviOtherInfo[1], "abc"); // before any other action
    form.InfoItems->setListIndex(5);
    EXPECT_EQ(form.TextItems->text(), "");
    form.InfoItems->setListIndex(1);
    EXPECT_EQ(form.TextItems->text(), "abc");

    form.InfoItems->setListIndex(4);
    Globals.AviOtherInfo[4] = "camera";
    // Choosing the same entry again has to reload the box. It was empty before, and clearing an
    // empty box reports no change, so "camera" would stay in the global.
    form.InfoItems->setListIndex(4);
    form.TextItems->clear();
    EXPECT_EQ(Globals.AviOtherInfo[4], "");
    EXPECT_EQ(Globals.AviOtherInfo[6], "");

    // Shown again from the movie panel: the same form, selection and text kept.
    Master::instance().MovieToolbar->click("otherinfo");
    EXPECT_EQ(&OtherInfo::instance(), &form);
    EXPECT_EQ(form.InfoItems->ListIndex(), 4);
}
