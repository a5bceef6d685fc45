// The webcam driven in this process as a user would: the first run's box and settings
// dialog, the settings command, the schedule, a publication now with its archive copy, the
// web server switch, the gallery over the archive, the about box and the end. Dialogs are
// answered through the seam or, for the program's own modal windows, by their buttons.
#include "common/settingsdialog/frmAllSettings.h"
#include "common/smallwindows/frmAbout.h"
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/MainModule.h"
#include "webcam/webserver/WebServer.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTimer>

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/UnusedPort.h"

using namespace tovin_tests;
using settingsdialog::frmAllSettings;

namespace {

enum class Close { Ok, Cancel };

// Closes the settings dialog by its OK or Cancel button once a modal wait shows it (its load
// lets events run, so it is looked for until it is there).
void closeSettingsWith(Close button) {
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, button] {
        auto *dialog = qobject_cast<frmAllSettings *>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->deleteLater();
        poll->stop();
        if (button == Close::Ok)
            dialog->OK_Button_Click();
        else
            dialog->Cancel_Button_Click();
    });
    poll->start();
}

} // namespace

TEST_F(MasterTest, FirstRunShowsItsBoxAndTheSettingsThenNeverAgain) {
    for (Close outcome : {Close::Cancel, Close::Ok}) {
        writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("YES"));
        // The first run's server waits for the confirmation, so the dialog shows the stored
        // port, which OK must accept.
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"),
                     QString::number(testing_support::unusedPort()));
        load().show();
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        closeSettingsWith(outcome);
        webcam::FirstRun();
        ASSERT_TRUE(ui::DialogSeam::lastShown());
        EXPECT_EQ(ui::DialogSeam::lastShown()->text,
                  QStringLiteral("Velstro Webcam, now will configure all settings that is needed "
                                 "to work..."));
        EXPECT_EQ(readSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME")),
                  QStringLiteral("NO"));
        // Marked done, the next start goes straight on: no box, no dialog.
        ui::DialogSeam::clear();
        webcam::FirstRun();
        EXPECT_FALSE(ui::DialogSeam::lastShown());
        unload();
    }
    // Any other spelling is no first run.
    writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("yes"));
    load();
    webcam::FirstRun();
    EXPECT_FALSE(ui::DialogSeam::lastShown());
}

TEST_F(MasterTest, TheSettingsDialogSeesOnlyADeviceConnectedNow) {
    webcam::Master &master = load();
    EXPECT_EQ(master.DeviceConnectedNow(), QStringLiteral("VFW0"));
    master.DisconnectDevice();
    EXPECT_EQ(master.DeviceConnectedNow(), QString());
    master.ConnectDevice(QStringLiteral("VFW"), QStringLiteral("0"));
    EXPECT_EQ(master.DeviceConnectedNow(), QStringLiteral("VFW0"));
}

TEST_F(MasterTest, AUserRunsTheWebcamFromSettingsToExit) {
    const QString archive = folder_.file(QStringLiteral("archive"));
    ASSERT_TRUE(QDir().mkpath(archive));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("SAVEACOPY"), QStringLiteral(" 1"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("PATH"), archive);
    writeSetting(QStringLiteral("PREF"), QStringLiteral("ARUN"), QStringLiteral(" 0"));
    webcam::Master &master = load();
    master.show();
    ASSERT_TRUE(master.www->Online());

    // Settings: OK keeps the server listening as the dialog left it.
    ui::DialogSeam::clear();
    closeSettingsWith(Close::Ok);
    master.MasterToolbar->click(QStringLiteral("settings"));
    EXPECT_FALSE(frmAllSettings::loaded());
    EXPECT_TRUE(master.www->Online());
    EXPECT_TRUE(listensOn(static_cast<quint16>(master.www->Port())));

    // The schedule, on and off.
    master.OtherToolbar->click(QStringLiteral("timer"));
    EXPECT_TRUE(master.scheduleRunning());
    master.OtherToolbar->click(QStringLiteral("timer"));
    EXPECT_FALSE(master.scheduleRunning());

    // Now: the stamped picture and its archive copy.
    master.OtherToolbar->click(QStringLiteral("now"));
    EXPECT_FALSE(decodeJpeg(published()).isNull());
    const QStringList copies = QDir(archive).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);

    // The web server switch.
    master.MasterToolbar->click(QStringLiteral("stream"));
    EXPECT_FALSE(master.www->Online());
    master.MasterToolbar->click(QStringLiteral("stream"));
    EXPECT_TRUE(master.www->Online());

    // The gallery lists the archive copy.
    master.MasterToolbar->click(QStringLiteral("gallery"));
    QPointer<Gallery> gallery = master.OpenGallery();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(gallery->isVisible());
    ASSERT_EQ(gallery->MasterControls->count(), 1);
    EXPECT_TRUE(
        gallery->MasterControls->item(0)->data(Qt::UserRole).toString().endsWith(copies[0]));

    // The about box from the drop-down menu, without waiting.
    ui::ToolbarButton &about = master.MasterToolbar->button(QStringLiteral("about"));
    master.MasterToolbar->clickMenu(QStringLiteral("about"),
                                    about.ButtonMenus(QStringLiteral("about"))->Index);
    EXPECT_TRUE(smallwindows::frmAbout::loaded());

    // Exit: every window goes, the main window's close steps run.
    webcam::UnloadAllForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(webcam::Master::loaded());
    EXPECT_FALSE(smallwindows::frmAbout::loaded());
    EXPECT_FALSE(gallery);
    EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY")), QStringLiteral("NO"));
}
