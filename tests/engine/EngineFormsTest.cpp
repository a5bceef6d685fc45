// What a user sees of the engine: the about box behind the test card, the frame-rate panel,
// the notch of the bottom corner and the board setup dialog.
#include "engine/ActiveXAbout.h"
#include "engine/IDS_Setup.h"
#include "platform/capture/CaptureWindow.h"
#include "platform/settings/SettingsStore.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace framegrabber;

namespace {

// Through the window, as the windowing system delivers a click: a window that a modal
// dialog blocks never gets it.
void clickAsTheUser(QWidget *widget, QPoint at) {
    QWidget *window = widget->window();
    // A widget's window has a handle only once it is native, which showing it brings about. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(window->windowHandle());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

// Boards 1 to 12 exist so that tests can connect different numbers, among them a two-digit one
// that shows how the settings section name is padded.
class EngineForms : public EngineTest {
protected:
    EngineForms()
        : EngineTest("1,2,3,4,5,6,7,8,9,10,11,12") {}
};

TEST_F(EngineForms, AboutBoxOpensOnTheTestCardAndClosesOnAnyKey) {
    bool shown = false;
    QString version;
    QTimer watch; // answers the modal box once it shows
    watch.setInterval(10);
    // The click below does not return while the modal box is open, so the checks and the closing
    // key must come from this timer, which fires inside the box's own event loop.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *about = qobject_cast<ActiveXAbout *>(QApplication::activeModalWidget());
        // Ticks before the box is up, or after it has been answered once, do nothing, so the key
        // is sent a single time.
        if (!about || shown) return;
        shown = true;
        version = about->VersionLabel->text();
        EXPECT_EQ(about->size(), QSize(380, 150));
        QTest::keyClick(about, Qt::Key_Space);
    });
    watch.start();
    QTest::mouseClick(engine_->wTestScreen, Qt::LeftButton);
    watch.stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(version.startsWith("Version "));
    EXPECT_EQ(ActiveXAbout::versionText(2, 3, 328), "Version 2.3 Build: 328");
}

TEST_F(EngineForms, PreviewRatePanelOkAppliesTheRateOnce) {
    engine_->ConnectDriver("VFW", "0");
    // The log is attached after connecting, so it holds only what the panel causes.
    EngineEventLog log(*engine_);
    engine_->PreviewRateDialog(true);
    EXPECT_FALSE(engine_->PreviewRateFrame->isHidden());
    engine_->PreviewRateSlider->setValue(15);
    EXPECT_EQ(engine_->PreviewRateFrame->title(), "Frame Rate: (15 fps)");
    // The tool tip carries the number with a leading blank, unlike the title.
    EXPECT_EQ(engine_->PreviewRateSlider->toolTip(), " 15");
    QTest::mouseClick(engine_->PreviewRateOkButton, Qt::LeftButton);
    EXPECT_TRUE(engine_->PreviewRateFrame->isHidden());
    EXPECT_EQ(engine_->PreviewRate(), 15);
    // The list is compared whole: moving the slider and pressing OK may raise the event only once
    // between them.
    EXPECT_EQ(log.lines.filter("PreviewRateChange"), QStringList({"PreviewRateChange 15"}));
}

TEST_F(EngineForms, OnlyTheValueMinusOneMakesRoomForThePanel) {
    engine_->ConnectDriver("VFW", "0");
    auto *window = engine_->findChild<capture::CaptureWindow *>();
    ASSERT_TRUE(window);
    struct Row {
        std::int16_t boxVisible;
        bool panelShown;
        QSize picture;
    };
    // The rows run in turn on one control. -1 shows the panel and takes 50 rows from the picture,
    // 240 down to 190; 1 keeps the panel visible but gives the picture its full height back; 0
    // hides the panel.
    const Row rows[] = {{-1, true, {320, 190}}, {1, true, {320, 240}}, {0, false, {320, 240}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.boxVisible);
        engine_->PreviewRateDialogValue(row.boxVisible);
        EXPECT_EQ(!engine_->PreviewRateFrame->isHidden(), row.panelShown);
        EXPECT_EQ(window->size(), row.picture);
    }
}

TEST_F(EngineForms, ClicksInTheBottomCornerNotchReachTheWidgetBeneath) {
    QWidget host;
    host.resize(400, 300);
    QPushButton beneath(&host);
    beneath.setGeometry(0, 0, 400, 300);
    // Giving a widget a new parent hides it, which is why show() is called again below. The engine
    // becomes the newest child of host and so lies above the button.
    engine_->setParent(&host);
    engine_->setGeometry(0, 0, 320, 240);
    engine_->show();
    host.show();
    engine_->ConnectDriver("FEB", "1"); // a click on the test card would open the about box
    engine_->setBottomCorner(true);
    int clicks = 0;
    QObject::connect(&beneath, &QPushButton::clicked, [&] { ++clicks; });
    // The notch is cut out of the widget's mask. The point 5 pixels from the right and bottom
    // edges is outside the mask, while the one 20 pixels from the right edge still belongs to the
    // engine.
    EXPECT_FALSE(engine_->mask().contains(QPoint(315, 235)));
    EXPECT_TRUE(engine_->mask().contains(QPoint(300, 235)));
    QWindow *window = host.windowHandle();
    ASSERT_TRUE(window);
    // The click goes to the host's window and not to a widget, so that Qt itself picks the
    // receiver by the mask.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(315, 235));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 235));
    EXPECT_EQ(clicks, 1); // the engine is there
    engine_->setBottomCorner(false);
    EXPECT_TRUE(engine_->mask().contains(QPoint(315, 235)));
    // host would delete its children when it goes out of scope, but engine_ owns the control, so
    // the control is detached first to avoid a second deletion.
    engine_->setParent(nullptr);
}

TEST_F(EngineForms, BoardSetupShowsTheBoardAndOkWritesItsSection) {
    testing_support::isolateSettings();
    engine_->ConnectDriver("FEB", "12");
    ASSERT_TRUE(engine_->isConnected());
    iss_SetContrast(12, 300);
    // The mode is stored as 6 further down, so OK writes what the dialog can express and not the 7
    // the board had.
    iss_SetColorMode(12, 7); // no option shows it
    engine_->VideoDisplayDialog();
    IDS_Setup &setup = IDS_Setup::instance();
    EXPECT_EQ(setup.Tag, "12");
    // The display dialog leaves only the second of these two tabs usable; the source dialog, in
    // the next test, only the first.
    EXPECT_FALSE(setup.Tabs->isTabEnabled(0));
    EXPECT_TRUE(setup.Tabs->isTabEnabled(1));
    EXPECT_EQ(setup.BoardID->text(), "12");
    EXPECT_EQ(setup.BoardSerial->text(), "SIM12       ");
    // Called directly, so that the values checked next do not depend on when the windowing system
    // activates the window.
    setup.Form_Activate();
    EXPECT_EQ(setup.Contrast->value(), 300);
    EXPECT_EQ(setup.SatU->value(), 254);
    EXPECT_EQ(setup.SatV->value(), 180);
    EXPECT_EQ(iss_SetSaturation(12, -1, IS_GET_SATURATION_V), 180); // showing U kept V
    EXPECT_TRUE(setup.AGC->isChecked());
    EXPECT_TRUE(setup.SyncLevel[0]->isChecked());
    setup.Brightness->setValue(40); // reaches the board at once
    EXPECT_EQ(iss_SetBrightness(12, IS_GET_VALUE), 40);
    setup.Mirror->setChecked(true);
    setup.Resolution->setCurrentIndex(2); // changes nothing
    QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);
    // The window goes away through the event loop and not within the click, hence the wait. After
    // it, the reference setup no longer refers to a living object.
    EXPECT_TRUE(testing_support::waitUntil([] { return !IDS_Setup::isLoaded(); }));
    // The section is FEB and the board number in five digits, so board 12 gives FEB00012. The
    // fallback text tells a key that was never written from one with a value.
    const auto stored = [](const char *key) {
        return settings::getSetting("Halvane", "FEB00012", key, "missing");
    };
    EXPECT_EQ(stored("Contrast"), "300");
    EXPECT_EQ(stored("Brightness"), "40");
    EXPECT_EQ(stored("SatU"), "254");
    EXPECT_EQ(stored("SatV"), "180");
    // The test never set the hue: OK stores the board's other values too, not just the ones that
    // were changed.
    EXPECT_EQ(stored("Hue"), "128");
    EXPECT_EQ(stored("AGC"), "1");
    EXPECT_EQ(stored("SyncLevel"), "0");
    EXPECT_EQ(stored("VideoInput"), "0");
    EXPECT_EQ(stored("VideoMode"), "0");
    EXPECT_EQ(stored("ColorMode"), "6");
    EXPECT_EQ(stored("Mirror"), "1");
    EXPECT_EQ(stored("DisplayMode"), "missing");
}

TEST_F(EngineForms, DefaultWithoutOkChangesTheBoardButNotTheStore) {
    testing_support::isolateSettings();
    // Stored before the board is connected, because connecting is what applies the stored contrast
    // to it.
    settings::saveSetting("Halvane", "FEB00003", "Contrast", "500");
    engine_->ConnectDriver("FEB", "3");
    EXPECT_EQ(iss_SetContrast(3, IS_GET_VALUE), 500);
    engine_->VideoSourceDialog();
    IDS_Setup &setup = IDS_Setup::instance();
    EXPECT_TRUE(setup.Tabs->isTabEnabled(0));
    EXPECT_FALSE(setup.Tabs->isTabEnabled(1));
    setup.Form_Activate();
    QTest::mouseClick(setup.Default, Qt::LeftButton);
    // Default reaches the board without OK, while the store still holds 500; connecting again
    // therefore brings the 500 back.
    EXPECT_EQ(iss_SetContrast(3, IS_GET_VALUE), 256);
    setup.close();
    EXPECT_EQ(settings::getSetting("Halvane", "FEB00003", "Contrast"), "500");
    engine_->ConnectDriver("FEB", "3");
    EXPECT_EQ(iss_SetContrast(3, IS_GET_VALUE), 500);
}

// The webcam opens the board setup from its modal settings dialog; the setup must take the
// user's clicks there, and still leave the host's windows free when opened from the menu.
TEST_F(EngineForms, BoardSetupOpenedFromAHostsModalDialogTakesClicks) {
    testing_support::isolateSettings();
    engine_->ConnectDriver("FEB", "4");
    ASSERT_TRUE(engine_->isConnected());
    QDialog settingsDialog;
    auto *videoSource = new QPushButton("Video Source", &settingsDialog);
    QObject::connect(videoSource, &QPushButton::clicked, [this] { engine_->VideoSourceDialog(); });
    bool driven = false;
    // exec() blocks until the dialog ends, so the steps are queued to run inside its event loop,
    // with the dialog already modal.
    QTimer::singleShot(0, &settingsDialog, [&] {
        // Escape comes first because its round expects no stored AGC key at all; after the OK
        // round the key exists.
        for (const bool confirm : {false, true}) {
            SCOPED_TRACE(confirm ? "OK" : "Escape");
            clickAsTheUser(videoSource, videoSource->rect().center());
            ASSERT_TRUE(IDS_Setup::isLoaded());
            IDS_Setup &setup = IDS_Setup::instance();
            ASSERT_TRUE(setup.isVisible());
            setup.Form_Activate();
            const bool agc = setup.AGC->isChecked();
            // A check box does not react over its whole width, so the click is aimed near the left
            // edge, where the box itself is drawn.
            clickAsTheUser(setup.AGC, QPoint(6, setup.AGC->height() / 2));
            // The click flips the value on the board before the dialog is confirmed. If a round
            // starts with AGC checked, the board now reads 0, and OK would store 0.
            EXPECT_EQ(iss_SetAGC(4, IS_GET_VALUE), agc ? 0 : 1); // reached the board
            if (confirm)
                clickAsTheUser(setup.ButtonOk, setup.ButtonOk->rect().center());
            else
                QTest::keyClick(setup.windowHandle(), Qt::Key_Escape);
            // Waiting for the window to be gone makes the isLoaded check of the second round prove
            // that a new one was opened.
            EXPECT_TRUE(testing_support::waitUntil([] { return !IDS_Setup::isLoaded(); }));
            EXPECT_EQ(settings::getSetting("Halvane", "FEB00004", "AGC", "none"),
                      confirm ? (agc ? "0" : "1") : "none");
        }
        // Set only after both rounds, so the check behind exec() shows that the steps ran to their
        // end.
        driven = true;
        settingsDialog.accept();
    });
    settingsDialog.exec();
    EXPECT_TRUE(driven);

    QWidget hostWindow;
    auto *hostButton = new QPushButton("Snapshot", &hostWindow);
    hostWindow.show();
    int snapshots = 0;
    QObject::connect(hostButton, &QPushButton::clicked, [&] { ++snapshots; });
    // Opened from the menu with no modal dialog around, the setup must not be modal itself, or the
    // click on the host's button below would be blocked.
    engine_->MenuVS->item(MorvanelVideoEngine::MenuVideoFormat)->trigger();
    ASSERT_TRUE(IDS_Setup::isLoaded());
    clickAsTheUser(hostButton, hostButton->rect().center());
    EXPECT_EQ(snapshots, 1);
    IDS_Setup::instance().close();
}

// One setup window serves every engine of a host: opened again for another board while it is
// open, it shows that board, and OK stores that board's own values.
TEST_F(EngineForms, BoardSetupOpenForOneBoardShowsTheNextBoardItIsOpenedFor) {
    testing_support::isolateSettings();
    MorvanelVideoEngine second;
    second.resize(320, 240);
    second.show();
    engine_->ConnectDriver("FEB", "5");
    second.ConnectDriver("FEB", "6");
    // The two boards get different values, so a control that still shows board 5 after the second
    // opening is noticed.
    iss_SetContrast(5, 300);
    iss_SetContrast(6, 100);
    iss_SetVideoInput(6, 3);
    engine_->MenuVS->item(MorvanelVideoEngine::MenuVideoDisplay)->trigger();
    IDS_Setup &setup = IDS_Setup::instance();
    // The window is already active when it is opened for the second board, so the test covers the
    // case where no further activation can be counted on to reload the values.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&setup));
    second.MenuVS->item(MorvanelVideoEngine::MenuVideoDisplay)->trigger();
    ASSERT_EQ(&IDS_Setup::instance(), &setup);
    EXPECT_EQ(setup.Tag, "6");
    EXPECT_EQ(setup.Contrast->value(), 100);
    EXPECT_EQ(setup.VideoInput->currentIndex(), 3);
    clickAsTheUser(setup.ButtonOk, setup.ButtonOk->rect().center());
    EXPECT_EQ(settings::getSetting("Halvane", "FEB00006", "Contrast"), "100");
    EXPECT_EQ(settings::getSetting("Halvane", "FEB00006", "VideoInput"), "3");
    // OK was pressed while the window showed board 6, so nothing is stored for board 5, and its
    // contrast on the board stays at 300.
    EXPECT_EQ(settings::getSetting("Halvane", "FEB00005", "Contrast", "none"), "none");
    EXPECT_EQ(iss_SetContrast(5, IS_GET_VALUE), 300);
}

} // namespace
