// The about box, the splash window and the tray menu the webcam program and the baby monitor
// share, in both programs' designs.
#include "common/smallwindows/ProgramArtwork.h"
#include "common/smallwindows/Splash.h"
#include "common/smallwindows/frmAbout.h"
#include "common/smallwindows/frmMenu.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuArray.h"
#include "platform/ui/Timer.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace smallwindows;

namespace {

// A zero major number or a zero build number prints as nothing, while the minor number is padded
// to two digits: {0, 5, 0} gives ".05 Build:" and {2, 0, 7} gives "2.00 Build:7".
TEST(AboutBox, VersionLine) {
    struct Row {
        ProgramVersion version;
        QString line;
    };
    const Row rows[] = {
        {{3, 50, 139}, "Version: 3.50 Build:139"},
        {{0, 5, 0}, "Version: .05 Build:"},
        {{1, 50, 148}, "Version: 1.50 Build:148"},
        {{2, 0, 7}, "Version: 2.00 Build:7"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        EXPECT_EQ(VersionLine(row.version), row.line);
        frmAbout about(WebcamAboutBox(QStringLiteral("Webcam"), row.version));
        about.Form_Load();
        EXPECT_EQ(about.AppVersion->Caption(), row.line);
    }
}

// Positions are in twips, 15 to the pixel. The text starts at the frame's height, goes up 15 a
// tick and is gone at -9000, the 600 pixels of the credits picture. A frame of 1365 therefore
// takes (1365 + 9000) / 15 = 691 ticks, and one of 1545 takes 703.
TEST(AboutBox, CreditsRiseAPixelATickAndComeBackAtTheBottom) {
    struct Row {
        AboutBoxDesign design;
        int ticksPerPass;
        int left;
        QSize client;
    };
    const Row rows[] = {
        {WebcamAboutBox(QStringLiteral("Webcam"), {}), 691, 810, QSize(475, 330)},
        {MonitorAboutBox(QStringLiteral("Monitor"), {}), 703, 870, QSize(477, 330)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.ticksPerPass);
        frmAbout about(row.design);
        about.Form_Load();
        EXPECT_EQ(about.size(), row.client);
        EXPECT_EQ(about.Quit_button->text(), QStringLiteral("OK"));
        const int frameHeight = row.design.textFrame.height();
        EXPECT_EQ(about.AboutTextTop(), frameHeight);
        EXPECT_EQ(about.AboutTextLeft(), row.left);
        about.Timer1_Timer();
        EXPECT_EQ(about.AboutTextTop(), frameHeight - 15);
        // The tick above was the first of the pass, so counting starts at 1 and the loop ends on
        // the pass's last tick.
        for (int tick = 1; tick < row.ticksPerPass; ++tick)
            about.Timer1_Timer();
        EXPECT_EQ(about.AboutTextTop(), -9000) << "just gone from the window";
        // The tick that finds the text gone puts it back and moves it at once: it lands 15 short
        // of the frame's height, not on it.
        about.Timer1_Timer();
        EXPECT_EQ(about.AboutTextTop(), frameHeight - 15);
        EXPECT_EQ(about.AboutText->pos().y(), (frameHeight - 15) / 15);
    }
    EXPECT_EQ(AboutArtwork(QStringLiteral("x")).size(), QSize(458, 281));
    EXPECT_EQ(CreditsPicture(QStringLiteral("x")).size(), QSize(150, 600));
}

// Configure comes before instance(), which builds and loads the form from the design given there.
// OK unloads that form, so the reference must not be used after the click. The next instance() is
// a new form of the same design, with the credits back at the monitor frame's 1545.
TEST(AboutBox, TheDefaultInstanceStartsAgainAfterOk) {
    frmAbout::Configure(MonitorAboutBox(QStringLiteral("Monitor"), {1, 50, 148}));
    frmAbout &about = frmAbout::instance();
    EXPECT_EQ(about.AppVersion->Caption(), QStringLiteral("Version: 1.50 Build:148"));
    EXPECT_TRUE(about.Timer1->Enabled());
    about.Timer1_Timer();
    about.Quit_button->click();
    EXPECT_FALSE(frmAbout::loaded());
    EXPECT_EQ(frmAbout::instance().AboutTextTop(), 1545);
    frmAbout::unload();
}

TEST(SplashWindow, ClosesItselfAndEndsItsModalShowing) {
    for (const SplashDesign &design :
         {WebcamSplash(QStringLiteral("Webcam")), MonitorSplash(QStringLiteral("Monitor"))}) {
        Splash splash(design);
        splash.Form_Load();
        EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(splash.width(), design.clientWidthTwips / 15);
        EXPECT_EQ(splash.height(), 307);
        EXPECT_EQ(splash.AutoHide->Interval(), 3000);
        bool rescued = false;
        // exec() blocks until the window closes, so a splash that failed to hide itself would hang
        // the run. The rescue closes it after 30 seconds, ten times AutoHide's 3000 ms, and sets
        // the flag that fails the test.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, &splash, [&] {
            rescued = true;
            splash.close();
        });
        rescue.start(30000);
        splash.exec();
        EXPECT_FALSE(rescued) << "the splash closed itself";
    }
    EXPECT_EQ(SplashArtwork(QStringLiteral("x")).size(), QSize(500, 307));
}

TEST(TrayMenu, ItemsRunTheProgramsCommands) {
    int abouts = 0;
    int exits = 0;
    frmMenu menu({[&] { ++abouts; }, [&] { ++exits; }});
    EXPECT_EQ(menu.MasterMenu->title(), QStringLiteral("Menu"));
    ASSERT_EQ(menu.Mmenu->count(), 3);
    EXPECT_EQ(menu.Mmenu->item(frmMenu::About)->text(), QStringLiteral("About..."));
    EXPECT_TRUE(menu.Mmenu->item(frmMenu::Separator)->isSeparator());
    EXPECT_EQ(menu.Mmenu->item(frmMenu::Exit)->text(), QStringLiteral("Exit"));
    menu.Mmenu->click(frmMenu::Separator);
    EXPECT_EQ(abouts + exits, 0);
    menu.Mmenu->item(frmMenu::About)->trigger();
    EXPECT_EQ(abouts, 1);
    menu.Mmenu->item(frmMenu::Exit)->trigger();
    EXPECT_EQ(exits, 1);

    // Empty actions leave their items in the menu but disabled, so the user cannot pick a command
    // that has nothing to run.
    frmMenu bare(TrayMenuActions{});
    EXPECT_FALSE(bare.Mmenu->item(frmMenu::About)->isEnabled());
    EXPECT_FALSE(bare.Mmenu->item(frmMenu::Exit)->isEnabled());
}

} // namespace
