// The baby monitor's variant of the settings dialog: its capture drivers, its Modem page,
// its own defaults, and an OK that checks the password before it stores or applies anything.
#include "TestHosts.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/DevicePage.h"
#include "common/settingsdialog/ImagePage.h"
#include "common/settingsdialog/ModemPage.h"
#include "common/settingsdialog/PreferencesPage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Toolbar.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace settingsdialog;
using namespace settingsdialog_tests;
using programsettings::ReadSetting;
using programsettings::WriteSetting;

namespace {

// Marks a key that was never written, as opposed to one stored with empty text; the disconnect
// test relies on the difference.
const QString Missing = QStringLiteral("<missing>");

class MonitorDialog : public ::testing::Test {
protected:
    // Sets up four test drivers through the environment before a dialog is opened. The driver
    // tests count on this number and order: index 2 is "C".
    void SetUp() override {
        ui::DialogSeam::clear();
        qputenv("MORVANEL_CAPTURE_DRIVERS", "testcard:A,testcard:B,testcard:C,testcard:D");
    }
    void TearDown() override {
        ui::DialogSeam::clear();
        qunsetenv("MORVANEL_CAPTURE_DRIVERS");
    }
    // Opens a new dialog over the current app name and loads it explicitly, since Form_Load is
    // called here and not left to showing the window. A second call replaces the earlier dialog,
    // so references to it end there.
    frmAllSettings &open() {
        dialog = std::make_unique<frmAllSettings>(MonitorSetup(app, capture, modem, frames));
        dialog->Form_Load();
        return *dialog;
    }
    QString stored(const char *section, const char *key) const {
        return ReadSetting(app, QLatin1String(section), QLatin1String(key), Missing);
    }
    // Returns whether OK closed the dialog. The spy is attached before the click because finished
    // is emitted during it. An answer is queued in case OK refuses with a box; on success nobody
    // took it, so it is cleared. After a refusal the seam is left alone and the caller can read
    // lastShown().
    bool pressOk() {
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        ui::DialogSeam::push(int(ui::vbOK));
        dialog->OK_Button_Click();
        const bool closed = finished.count() == 1;
        if (closed) ui::DialogSeam::clear();
        return closed;
    }

    QString app = freshApplication();
    TestCaptureWindow capture{app};
    TestModem modem;
    TestFrames frames;
    // Declared last so that it is destroyed first, while the capture window, modem and frames it
    // was given still exist.
    std::unique_ptr<frmAllSettings> dialog;
};

TEST_F(MonitorDialog, LabelsShowTheirValues) {
    open();
    // The rate is padded to two digits, so 5 shows as 05 and 0 as 00.
    const std::pair<int, QString> rates[] = {{5, "Preview Frame Rate (05 FPS)"},
                                             {0, "Preview Frame Rate (00 FPS)"},
                                             {30, "Preview Frame Rate (30 FPS)"}};
    for (const auto &[rate, caption] : rates) {
        dialog->Device->PFR->setValue(rate);
        EXPECT_EQ(dialog->Device->PFRDISP->Caption(), caption);
    }
    dialog->Modem->NoRings->setValue(10);
    EXPECT_EQ(dialog->Modem->Ring_Label->Caption(), QStringLiteral("Number of rings:  10"));
    EXPECT_EQ(dialog->MasterFolder->tabText(3), QStringLiteral("Internet"));
    EXPECT_EQ(dialog->MasterFolder->tabText(4), QStringLiteral("Modem"));
}

TEST_F(MonitorDialog, OkWithAPasswordOptionAndNoPasswordStoresNothing) {
    struct Row {
        bool usePassword;
        bool askForPassword;
    };
    // Either option alone is enough to demand a password, so the rows switch on one at a time.
    for (const Row row : {Row{true, false}, Row{false, true}}) {
        SCOPED_TRACE(row.usePassword);
        app = freshApplication();
        open();
        // Taken after the dialog has loaded, so that only what OK writes can make a difference.
        const QByteArray before = storeSnapshot();
        dialog->Preferences->UsePassword->setValue(row.usePassword);
        dialog->Modem->AskForPassword->setValue(row.askForPassword);
        EXPECT_FALSE(pressOk());
        EXPECT_EQ(ui::DialogSeam::lastShown()->text,
                  QStringLiteral("Please enter a valid password."));
        EXPECT_EQ(storeSnapshot(), before);
        EXPECT_EQ(modem.reopened, 0) << "the port is not reopened either";

        // The refused dialog is still open with its choices intact, and filling in the password is
        // all it needs for the next OK to succeed.
        dialog->Preferences->APassword->setText(QStringLiteral("pw"));
        EXPECT_TRUE(pressOk());
        EXPECT_EQ(modem.reopened, 1);
        // The test modem outlives the dialog of one row, so its counter must be back at 0 for the
        // next.
        modem.reopened = 0;
    }
}

TEST_F(MonitorDialog, AFirstStartStoresTheDialogsDefaults) {
    open();
    EXPECT_EQ(dialog->Modem->ComPort->Text(), QStringLiteral("COM4:"));
    EXPECT_EQ(dialog->Modem->ModemSpeed->Text(), QStringLiteral("115200 bps"));
    ASSERT_TRUE(pressOk());
    // List choices are stored as positions counted from 0: COM4: is stored as 3 and 115200 bps as
    // 5. The leading blank is the place for the sign; ASKFORPASSWORD and TYPE are stored without
    // it, and the comparison is exact.
    const std::tuple<const char *, const char *, QString> rows[] = {
        {"MODEM", "COM", " 3"},           {"MODEM", "SPEED", " 5"},
        {"MODEM", "PARITY", " 0"},        {"MODEM", "STOPBITS", " 0"},
        {"MODEM", "DATABITS", " 1"},      {"MODEM", "DIALMODE", " 1"},
        {"MODEM", "AUTOANSWER", " 0"},    {"MODEM", "RINGS", " 3"},
        {"MODEM", "ASKFORPASSWORD", "0"}, {"PREF", "BEEP", " 0"},
        {"PREF", "PFR", " 12"},           {"PREF", "AHANGUP", " 1"},
        {"IMAGE", "SAVEACOPY", " 1"},     {"UPDATE", "TYPE", "1"},
    };
    for (const auto &[section, key, expected] : rows) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_EQ(stored(section, key), expected);
    }
    // This variant leaves these two settings alone, so OK must not create them even with a
    // default.
    EXPECT_EQ(stored("WWW", "Port"), Missing);
    EXPECT_EQ(stored("Device", "System"), Missing);
    EXPECT_EQ(modem.reopened, 1);
    EXPECT_EQ(capture.resizes, 1);
}

// Position 9 is beyond the end of the list, so nothing is selected. OK then writes the position of
// "no choice", -1, over the 9; the minus takes the place of the usual blank.
TEST_F(MonitorDialog, AModemValueOutsideItsListLeavesNoChoice) {
    WriteSetting(app, "MODEM", "SPEED", QStringLiteral("9"));
    open();
    EXPECT_EQ(dialog->Modem->ModemSpeed->ListIndex(), -1);
    ASSERT_TRUE(pressOk());
    EXPECT_EQ(stored("MODEM", "SPEED"), QStringLiteral("-1"));
}

TEST_F(MonitorDialog, OneRowPerDriverAndADoubleClickConnectsIt) {
    open();
    QTreeWidget &list = *dialog->Device->DeviceList;
    ASSERT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(list.topLevelItem(2)->text(0), QStringLiteral("C"));
    // The double click acts on the current item, so the row has to be made current first.
    // Connecting stores the driver's index at once, with no OK pressed.
    list.setCurrentItem(list.topLevelItem(2));
    dialog->Device->DeviceList_DblClick();
    EXPECT_EQ(capture.connectedDriver, 2);
    EXPECT_EQ(stored("VFW", "INDEX"), QStringLiteral(" 2"));
}

TEST_F(MonitorDialog, DisconnectThenCancelLeavesNoDriver) {
    WriteSetting(app, "VFW", "INDEX", QStringLiteral(" 1"));
    // The window is put in the state the setting describes, so the final -1 can only come from the
    // disconnect.
    capture.connectedDriver = 1;
    open();
    dialog->Device->VideoSettings->click(QStringLiteral("disconnect"));
    // Cancel does not bring the driver back. INDEX is left as empty text and not deleted,
    // otherwise the read would return Missing.
    dialog->Cancel_Button_Click();
    EXPECT_EQ(capture.connectedDriver, -1);
    EXPECT_EQ(stored("VFW", "INDEX"), QString());
    EXPECT_EQ(capture.resizes, 1);
}

TEST_F(MonitorDialog, ViewModeActsAtOnce) {
    open();
    dialog->Device->ViewMode->click(QStringLiteral("overlay"));
    EXPECT_TRUE(capture.overlay);
    dialog->Device->ViewMode->click(QStringLiteral("preview"));
    EXPECT_FALSE(capture.overlay);
    // One resize for each of the two switches, both made without OK.
    EXPECT_EQ(capture.resizes, 2);
}

TEST_F(MonitorDialog, TheArchivePickerIsTitledDirectory) {
    open();
    // The folder is answered without a final slash, and the page adds one: "/archive" becomes
    // "/archive/".
    ui::DialogSeam::push(QStringLiteral("/archive"));
    dialog->Image->BrowseButton_Click();
    EXPECT_EQ(ui::DialogSeam::lastShown()->title, QStringLiteral("Directory"));
    EXPECT_EQ(dialog->Image->ArchivePath->Caption(), QStringLiteral("/archive/"));
}

// The dialog opens at the size its pages ask for; the compression caption grows by two digits
// on the way to 100 % and must still show whole, closing bracket included.
TEST_F(MonitorDialog, TheCompressionCaptionShowsWholeAtEveryValue) {
    open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Brings the image page to the front. A page on a hidden tab is not visible, and the widths
    // measured below have to come from a page that is laid out on screen.
    QTest::mouseClick(dialog->MasterFolder, Qt::LeftButton, {},
                      dialog->MasterFolder->tabRect(2).center());
    ASSERT_TRUE(dialog->Image->isVisible());
    ui::Label *caption = dialog->Image->CompressionLabel;
    // Starts at the longest text, shrinks to one digit and grows again, so a label that was sized
    // for "0%" and did not widen would be caught on the third step.
    for (const auto &[key, text] : {std::pair{Qt::Key_End, "JPEG Compression (100%)"},
                                    std::pair{Qt::Key_Home, "JPEG Compression (0%)"},
                                    std::pair{Qt::Key_End, "JPEG Compression (100%)"}}) {
        SCOPED_TRACE(text);
        QTest::keyClick(dialog->Image->Compression, key);
        EXPECT_EQ(caption->Caption(), QLatin1String(text));
        // Lets a pending layout change take effect before the label's width is measured against
        // its text.
        QCoreApplication::processEvents();
        EXPECT_GE(caption->contentsRect().width(),
                  caption->fontMetrics().horizontalAdvance(caption->Caption()));
    }
}

} // namespace
