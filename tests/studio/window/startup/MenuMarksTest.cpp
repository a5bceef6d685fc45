// The check marks of the main window's menus as a user meets them: the menu is opened with
// the mouse, the item chosen in it, and the menu opened again to read the marks. Commands
// never keep a mark; a marked item shows what its handler decided.
#include "platform/settings/SettingsStore.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace studio;

namespace {

bool shownSoon(QWidget *widget) {
    return testing_support::waitUntil([widget] { return widget->isVisible(); });
}

// Clicks an item of an open menu; an item with a submenu is hovered until the submenu opens.
void clickInOpenMenu(QMenu *menu, QAction *item) {
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// The marks of a menu's items as one text, "-" for an item that carries no mark.
QString marks(const ui::MenuArray &menu) {
    QString out;
    for (int i = 0; i < menu.count(); ++i) {
        const QAction *item = menu.item(i);
        out += !item->isCheckable() ? QChar('-') : item->isChecked() ? QChar('x') : QChar('o');
    }
    return out;
}

} // namespace

class MenuMarksTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("none");
        const QString script = folder.file("volume");
        testing_support::writeFile(script, "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        settings::saveSetting("MORVANEL", "Mixer", "Command", script + " volume");
        settings::saveSetting("MORVANEL", "Mixer", "RecordingCommand", script + " recording");
    }
    void TearDown() override {
        if (Master::loaded()) Master::unload();
        StudioFixture::TearDown();
    }
    Master &shown() {
        Master &m = Master::instance();
        m.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
        return m;
    }
    // Opens a menu of the menu bar with the mouse.
    QMenu *openFromBar(Master &m, QMenu *menu) {
        QMenuBar *bar = m.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        EXPECT_TRUE(shownSoon(menu)) << menu->title().toStdString();
        return menu;
    }
    void closeMenus() {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
    }
    // Chooses an item of a menu-bar menu (through its submenu when it has one), then opens
    // the menu again, as a user looking for the mark would.
    void choose(Master &m, QMenu *top, QAction *item, QMenu *submenu = nullptr) {
        openFromBar(m, top);
        QMenu *holder = top;
        if (submenu) {
            clickInOpenMenu(top, submenu->menuAction());
            EXPECT_TRUE(shownSoon(submenu));
            holder = submenu;
        }
        clickInOpenMenu(holder, item);
        QApplication::processEvents();
        closeMenus();
        openFromBar(m, top);
        closeMenus();
    }
};

TEST_F(MenuMarksTest, AudioItemsShowTheFormatAndCommandsKeepNoMark) {
    Master &m = shown();
    QMenu *audio = m.AudioMenu->menu();
    QMenu *rates = m.SampleRateMenu->menu();
    // AudioMenu: Off On - Mono Stereo - 8 16 - Rate - Recording - Volume.
    const struct {
        const char *item;
        int index;
        bool rate;
        const char *audioMarks;
        const char *rateMarks; // nullptr: not looked at
    } steps[] = {
        {"Audio On", 1, false, "ox-oo-oo------", nullptr},
        {"Audio Off", 0, false, "xo-oo-oo------", nullptr},
        {"Stereo", 4, false, "xo-ox-oo------", nullptr},
        {"Stereo again", 4, false, "xo-ox-oo------", nullptr},
        {"Mono", 3, false, "xo-xo-oo------", nullptr},
        {"16 bits", 7, false, "xo-xo-ox------", nullptr},
        {"16 bits again", 7, false, "xo-xo-ox------", nullptr},
        {"8 bits", 6, false, "xo-xo-xo------", nullptr},
        {"22 Khz", 2, true, "xo-xo-xo------", "ooxo"},
        {"22 Khz again", 2, true, "xo-xo-xo------", "ooxo"},
        {"44 Khz", 3, true, "xo-xo-xo------", "ooox"},
        {"Recording Settings", 11, false, "xo-xo-xo------", "ooox"},
        {"Sound Volume", 13, false, "xo-xo-xo------", "ooox"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.item);
        if (step.rate)
            choose(m, audio, m.SampleRateMenu->item(step.index), rates);
        else
            choose(m, audio, m.AudioMenu->item(step.index));
        // The sample-rate submenu's own item reads "-" as it has no mark.
        EXPECT_EQ(marks(*m.AudioMenu).toStdString(), step.audioMarks);
        if (step.rateMarks) {
            EXPECT_EQ(marks(*m.SampleRateMenu).toStdString(), step.rateMarks);
        }
    }
    EXPECT_EQ(m.AudioRate->ListIndex(), 3);
    EXPECT_EQ(m.AudioBits->ListIndex(), 0);
}

// The effects menu pops up from the multiple-image panel's "effects" button; each choice
// flips the mark of its item and of no other.
TEST_F(MenuMarksTest, EffectMarksFlipOnEachChoice) {
    Master &m = shown();
    m.FileMenu_Click(2);                  // multiple-image mode
    m.MultipleImageMode->setListIndex(2); // JPEG pictures: the effects button is enabled
    QMenu *effects = m.Img_Effects->menu();
    const auto popUp = [&] {
        QWidget *button = m.MultipleImageToolbar->button("effects").widget();
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(shownSoon(effects));
    };
    // Img_Effects: (hidden 0) Flip Flip - Gray Negative - Soften Sharpen Diffuse Emboss
    // Lighting Solarize.
    const struct {
        int index;
        const char *expected;
    } steps[] = {{4, "-oo-xo-oooooo"},
                 {1, "-xo-xo-oooooo"},
                 {4, "-xo-oo-oooooo"},
                 {12, "-xo-oo-ooooox"},
                 {1, "-oo-oo-ooooox"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.index);
        popUp();
        clickInOpenMenu(effects, m.Img_Effects->item(step.index));
        QApplication::processEvents();
        closeMenus();
        popUp();
        closeMenus();
        EXPECT_EQ(marks(*m.Img_Effects).toStdString(), step.expected);
    }
}

// Menus whose items are all commands carry no mark after any of them was chosen.
TEST_F(MenuMarksTest, CommandMenusCarryNoMarks) {
    Master &m = shown();
    for (ui::MenuArray *menu :
         {m.FileMenu, m.EditMenu, m.ViewMenu, m.VideoMenu, m.WindowMenu, m.HelpMenu})
        for (int i = 0; i < menu->count(); ++i)
            EXPECT_FALSE(menu->item(i)->isCheckable()) << menu->item(i)->text().toStdString();
}
