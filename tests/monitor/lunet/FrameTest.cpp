// The main window's frame and commands: the minimum size, the status line under the panel,
// the on-top switch, the password gate over the command toolbars, and every command offered.
#include "monitor/MainModule.h"
#include "monitor/Master.h"
#include "monitor/MonitorSettings.h"
#include "tests/monitor/lunet/LunetFixture.h"

#include "common/password/frmPassword.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/DevicePage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lunet_tests;

class LunetFrame : public MasterTest {};

// The loop takes one size below both minimums and two above them: 100 x 100 must come out as 250 x
// 230, while 600 x 480 and 251 x 231, one pixel over each limit, must stay as asked.
TEST_F(LunetFrame, LayoutKeepsTheMinimumSizeAndTheStatusLineUnderThePanel) {
    monitor::Master &master = load();
    // The default size is kept in twips, 15 of them to a pixel: 5085 / 15 = 339 and 4845 / 15 =
    // 323.
    master.show();
    // The stored defaults: 5085 x 4845 twips.
    EXPECT_EQ(master.size(), QSize(339, 323));
    for (const QSize size : {QSize(100, 100), QSize(600, 480), QSize(251, 231)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        master.resize(size);
        EXPECT_EQ(master.width(), std::max(size.width(), 250));
        EXPECT_EQ(master.height(), std::max(size.height(), 230));
        EXPECT_EQ(master.MasterStatus->y(),
                  master.MasterControls->y() + master.MasterControls->height() + 2);
        EXPECT_EQ(master.MasterStatus->x(), master.MasterControls->x());
        EXPECT_EQ(master.MasterStatus->width(), master.MasterControls->width());
        EXPECT_EQ(master.Mira->size(), master.VideoWindow->size());
        EXPECT_LE(master.MasterStatus->geometry().bottom(), master.height());
    }
}

// The on-top and not-on-top buttons work as a pair. Both the window flag and the pressed state are
// checked, since either could change without the other.
TEST_F(LunetFrame, OnTopSwitchAndCommandsThatTakeTheWindowOutOfIt) {
    monitor::Master &master = load();
    EXPECT_EQ(master.CaptionToolbar->button(QStringLiteral("notontop")).Value(), 1);
    master.CaptionToolbar->click(QStringLiteral("ontop"));
    EXPECT_TRUE(master.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(master.CaptionToolbar->button(QStringLiteral("notontop")).Value(), 0);
    master.CaptionToolbar->click(QStringLiteral("notontop"));
    EXPECT_FALSE(master.windowFlags() & Qt::WindowStaysOnTopHint);
    for (const char *key : {"gallery", "call", "settings", "about"})
        EXPECT_TRUE(master.MasterToolbar->button(QLatin1String(key)).Enabled()) << key;
}

namespace {

// Answers the next password prompt with typed and Enter; an empty typed closes it with Escape.
void answerPrompt(const QString &typed) {
    // A click that opens the prompt does not return until the prompt is closed, so the answer has
    // to be queued before the click. The zero timer then fires in the prompt's own event loop. The
    // text is captured by copy because this function has returned by that time.
    QTimer::singleShot(0, [typed] {
        auto *prompt = qobject_cast<frmPassword *>(QApplication::activeModalWidget());
        if (!prompt) {
            // The timer can fire before the prompt is the active modal window, so it queues itself
            // again until it is. Nothing limits the retries: call this only where a prompt is sure
            // to follow.
            answerPrompt(typed);
            return;
        }
        if (typed.isEmpty()) {
            prompt->reject();
            return;
        }
        prompt->Passw->setText(typed);
        QTest::keyClick(prompt, Qt::Key_Return);
    });
}

} // namespace

// Both settings are written before the window is loaded, so the gate is in force from the first
// click. The three refused commands come first, then one of them is repeated with the right
// password.
TEST_F(LunetFrame, TheGateGuardsTheCommandsAndARefusalPutsATwoStateButtonBack) {
    writeSetting(QStringLiteral("PREF"), QStringLiteral("USEPASS"), QStringLiteral(" 1"));
    programsettings::WriteProtectedSetting(monitor::MonitorApplication, QStringLiteral("PREF"),
                                           QStringLiteral("PASSWORD"), QStringLiteral("sesame"));
    monitor::Master &master = load();
    for (const char *key : {"motion", "timer", "ftp"}) {
        SCOPED_TRACE(key);
        answerPrompt(QString());
        master.OtherToolbar->click(QLatin1String(key));
        // The click itself presses a two-state button, so a refused prompt has to release it
        // again; otherwise the toolbar would show a command as running that never started.
        EXPECT_EQ(master.OtherToolbar->button(QLatin1String(key)).Value(), 0);
    }
    EXPECT_FALSE(master.MotionTimer->Enabled());
    EXPECT_FALSE(master.MasterTimer->Enabled());
    // The default text coming back means the refused click never wrote the key at all, not even as
    // off.
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")),
              QStringLiteral("<missing>"));

    answerPrompt(QStringLiteral("sesame"));
    master.OtherToolbar->click(QStringLiteral("ftp"));
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")), QStringLiteral("1"));
}

// Nothing here turns a notification area off: the test counts on the display it runs on having
// none. Hiding the window there would leave no tray picture to bring it back with.
TEST_F(LunetFrame, WithoutANotificationAreaMinimizeKeepsTheWindowOnScreen) {
    monitor::Master &master = load();
    master.show();
    master.CaptionToolbar->click(QStringLiteral("minimize"));
    EXPECT_TRUE(master.isVisible());
}

TEST_F(LunetFrame, TheSettingsDialogActsOnTheCaptureWindow) {
    // The test card is the one driver offered, so index 0 selects it and loading the window
    // connects to it.
    writeSetting(QStringLiteral("VFW"), QStringLiteral("INDEX"), QStringLiteral("0"));
    monitor::Master &master = load();
    ASSERT_NE(master.CaptureWindow(), 0);
    // The driver's dialogs and overlay are offered as the connected driver has them.
    settingsdialog::frmAllSettings &dialog = settingsdialog::frmAllSettings::instance();
    EXPECT_EQ(dialog.Device->VideoSettings->button(QStringLiteral("videosource")).Enabled(),
              master.DriverCaps().fHasDlgVideoSource != 0);
    EXPECT_EQ(dialog.Device->ViewMode->button(QStringLiteral("overlay")).Enabled(),
              master.DriverCaps().fHasOverlay != 0);
    // The settings command blocks while its dialog is open, so the two clicks are queued first and
    // run inside it.
    QTimer::singleShot(0, [&dialog] {
        dialog.Device->VideoSettings->click(QStringLiteral("disconnect"));
        dialog.Cancel_Button_Click();
    });
    master.MasterToolbar->click(QStringLiteral("settings"));
    EXPECT_EQ(master.CaptureWindow(), 0);
    // Disconnecting takes effect at once, and cancelling the dialog does not undo it. The key is
    // left present but empty, which is different from a missing one.
    EXPECT_EQ(readSetting(QStringLiteral("VFW"), QStringLiteral("INDEX")), QString());
}

TEST_F(LunetFrame, AFirstRunOffersTheSettingsAndACancelledOneIsNotOfferedAgain) {
    // This overrides the NO that SetUp stores to keep the other tests free of the first-run box.
    writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("YES"));
    ui::DialogSeam::push(ui::vbOK);
    bool offered = false;
    // A repeating timer is used because Main() blocks while the dialog is open and the moment it
    // opens is not known. Ticks without the dialog do nothing.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto *dialog =
            qobject_cast<settingsdialog::frmAllSettings *>(QApplication::activeModalWidget());
        if (!dialog) return;
        offered = true;
        dialog->Cancel_Button_Click();
    });
    cancel.start(10);
    ASSERT_TRUE(monitor::Main(QString()));
    cancel.stop();
    EXPECT_TRUE(offered);
    ASSERT_TRUE(ui::DialogSeam::lastShown());
    EXPECT_EQ(ui::DialogSeam::lastShown()->text,
              monitor::ProgramTitle() +
                  QStringLiteral(", now will configure all settings that is needed to work..."));
    // The answer is stored although the dialog was cancelled; this is what keeps the next start
    // from offering it again.
    EXPECT_EQ(readSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME")), QStringLiteral("NO"));
    // load() returns the window that Main() has already shown, not a second one.
    EXPECT_EQ(load().statusText(), monitor::LegalNotice());
    EXPECT_TRUE(load().isVisible());
}
