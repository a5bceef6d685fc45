// The webcam's settings dialog over a stand-in program: what loading shows, what OK stores
// (every key in its form) and applies, what Cancel leaves alone, and the entries OK refuses.
#include "TestHosts.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/DevicePage.h"
#include "common/settingsdialog/ImagePage.h"
#include "common/settingsdialog/PreferencesPage.h"
#include "common/settingsdialog/StampSample.h"
#include "common/settingsdialog/TimerPage.h"
#include "common/settingsdialog/WebServerPage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/UpDown.h"
#include "tests/support/ChildScenario.h"
#include "tests/support/TestSupport.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace settingsdialog;
using namespace settingsdialog_tests;
using programsettings::ReadProtectedSetting;
using programsettings::ReadSetting;
using programsettings::WriteSetting;

namespace {

// Passed as the default on each read, so a key that was never written can be told apart from one
// stored as an empty string.
const QString Missing = QStringLiteral("<missing>");

// Each test gets a new fixture object, hence its own settings application and hosts in their
// starting state. The dialog is declared last so that it is destroyed first, while the hosts it
// was set up with still exist. The message and picker seam is cleared on both sides of a test, so
// no scripted answer leaks into the next.
class WebcamDialog : public ::testing::Test {
protected:
    void SetUp() override { ui::DialogSeam::clear(); }
    void TearDown() override { ui::DialogSeam::clear(); }

    // Builds the dialog and loads it without showing it. Loading reads the store and the hosts, so
    // a test must put its settings and host values in place before this call. Calling it again
    // replaces the earlier dialog, and pointers or references into that one end there.
    frmAllSettings &open() {
        dialog = std::make_unique<frmAllSettings>(WebcamSetup(app, engine, server, frames));
        dialog->Form_Load();
        return *dialog;
    }
    // Reads the raw text as it lies in the store. Leading spaces count in the comparisons, because
    // they are part of the form a key is written in.
    QString stored(const char *section, const char *key) const {
        return ReadSetting(app, QLatin1String(section), QLatin1String(key), Missing);
    }
    void store(const char *section, const char *key, const QString &value) const {
        WriteSetting(app, QLatin1String(section), QLatin1String(key), value);
    }
    // OK with a message box answered; true when the dialog closed.
    bool pressOk() {
        // The spy must be attached before the click, as the signal is emitted during it.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        // The answer is queued beforehand because a refusal shows its message box inside the
        // click. When nothing is refused the answer stays unused.
        ui::DialogSeam::push(int(ui::vbOK));
        dialog->OK_Button_Click();
        const bool closed = finished.count() == 1;
        // Drops the unused answer after a successful OK. After a refusal the seam is left as it
        // is, since the caller reads the message through lastShown().
        if (closed) ui::DialogSeam::clear();
        return closed;
    }

    QString app = freshApplication();
    TestEngine engine;
    TestWebServer server;
    TestFrames frames;
    std::unique_ptr<frmAllSettings> dialog;
};

TEST_F(WebcamDialog, OkStoresEveryKeyInItsForm) {
    // The seeds deliberately mix forms, some with a leading space and some without, so the table
    // below proves what OK writes and not merely that it leaves the old text in place.
    store("UPDATE", "TYPE", QStringLiteral(" 0"));
    store("UPDATE", "PARTI", QStringLiteral("5"));
    store("UPDATE", "UNITI", QStringLiteral("1"));
    store("UPDATE", "UNITII", QStringLiteral("1"));
    store("UPDATE", "PARTII", QStringLiteral("20"));
    store("UPDATE", "YEAR", QStringLiteral("2025"));
    store("UPDATE", "MONTH", QStringLiteral("2"));
    store("UPDATE", "DAY", QStringLiteral("28"));
    store("UPDATE", "HOUR", QStringLiteral("23"));
    store("UPDATE", "MINUTE", QStringLiteral("4"));
    store("UPDATE", "SECOND", QStringLiteral("5"));
    // Comes back as " 1": the text is read as a number and written anew, not copied.
    store("IMAGE", "TIME", QStringLiteral("1.0"));
    store("IMAGE", "TIMECOLOR", QStringLiteral(" 255"));
    store("IMAGE", "TEXTPOS", QStringLiteral("6"));
    // Comes back as "/archive/", with the closing slash added.
    store("IMAGE", "PATH", QStringLiteral("/archive"));
    store("PREF", "USEPASS", QStringLiteral("1"));
    // Goes through the protected writer, so the page can read it at load and OK has a password to
    // go with USEPASS.
    programsettings::WriteProtectedSetting(app, QStringLiteral("PREF"), QStringLiteral("PASSWORD"),
                                           QStringLiteral("Secret"));
    // No TEXTSTRING is seeded, so the stamp text expected below is this title.
    ui::setApplicationTitle(QStringLiteral("Webcam Morvanel"));
    open();

    EXPECT_TRUE(pressOk());
    struct Row {
        const char *section;
        const char *key;
        QString expected;
    };
    // The exact spelling matters here. Most numbers are written with a leading space, as in "
    // 2025", but TYPE and Port have none, and the server's state is the word Yes. Rows without a
    // seed above show the defaults: COMPRESSION becomes " 0", DATECOLOR " 16777215" (0xFFFFFF) and
    // PFR " 12". The WWW port, path and index page come from the test server's own values.
    const Row rows[] = {
        {"UPDATE", "TYPE", "0"},
        {"UPDATE", "YEAR", " 2025"},
        {"UPDATE", "MONTH", " 2"},
        {"UPDATE", "DAY", " 28"},
        {"UPDATE", "HOUR", " 23"},
        {"UPDATE", "MINUTE", " 4"},
        {"UPDATE", "SECOND", " 5"},
        {"UPDATE", "PARTI", " 5"},
        {"UPDATE", "UNITI", " 1"},
        {"UPDATE", "PARTII", " 20"},
        {"UPDATE", "UNITII", " 1"},
        {"IMAGE", "FILENAME", "webcam.jpg"},
        {"IMAGE", "COMPRESSION", " 0"},
        {"IMAGE", "SAVEACOPY", " 0"},
        {"IMAGE", "PATH", "/archive/"},
        {"IMAGE", "TIME", " 1"},
        {"IMAGE", "DATE", " 0"},
        {"IMAGE", "TEXT", " 0"},
        {"IMAGE", "TIMECOLOR", " 255"},
        {"IMAGE", "DATECOLOR", " 16777215"},
        {"IMAGE", "TEXTCOLOR", " 16777215"},
        {"IMAGE", "BACK", " 0"},
        {"IMAGE", "TRANS", " 1"},
        {"IMAGE", "TEXTSTRING", "Webcam Morvanel"},
        {"IMAGE", "TIMEPOS", " 0"},
        {"IMAGE", "DATEPOS", " 0"},
        {"IMAGE", "TEXTPOS", " 6"},
        {"WWW", "Online", "Yes"},
        {"WWW", "Port", "8080"},
        {"WWW", "Publisher", ""},
        {"WWW", "Description", ""},
        {"WWW", "Publish", "Yes"},
        {"WWW", "Path", "/srv/www"},
        {"WWW", "DefaultPage", "index.html"},
        {"PREF", "USEPASS", " 1"},
        {"PREF", "ARUN", " 0"},
        {"PREF", "AHANGUP", " 1"},
        {"PREF", "WINDOWSSTART", " 0"},
        {"PREF", "PFR", " 12"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        EXPECT_EQ(stored(row.section, row.key), row.expected);
    }
    EXPECT_EQ(ReadProtectedSetting(app, "PREF", "PASSWORD"), QStringLiteral("Secret"));
    // Read without unsealing, the value must differ from the password itself.
    EXPECT_NE(stored("PREF", "PASSWORD"), QStringLiteral("Secret")) << "stored sealed";
    // One entry proves two things: loading does not set the port, and OK sets it exactly once.
    EXPECT_EQ(server.portsSet, std::vector<int>{8080});
    // No PFR key was seeded, so 12 is the rate the dialog falls back to.
    EXPECT_EQ(engine.previewRates.back(), 12);
}

// Separates the two kinds of control. Edited fields wait for OK, so cancelling drops them, while
// the server switch works on the host directly and is not rolled back.
TEST_F(WebcamDialog, CancelStoresNothingButKeepsWhatActedAtOnce) {
    store("WWW", "Online", QStringLiteral("Yes"));
    open();
    // Taken after loading, so that the comparison covers just the edits and the cancelling.
    const QByteArray before = storeSnapshot();
    dialog->Timer->PartIControl->setValue(7);
    dialog->Image->Compression->setValue(40);
    dialog->WebServer->StreamPort->setText(QStringLiteral("9090"));
    // The test server starts online, so this click takes it offline and the button then offers the
    // way back.
    dialog->WebServer->EnableServer_Click();
    EXPECT_EQ(dialog->WebServer->EnableServer->text(), QStringLiteral("Go Online"));
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->Cancel_Button_Click();
    EXPECT_EQ(finished.count(), 1);
    // Compares the contents of the whole store folder, which also catches a write to a key this
    // test doesn't name.
    EXPECT_EQ(storeSnapshot(), before);
    EXPECT_FALSE(server.online) << "the switch acted at once";
    // The store still says Yes although the server is now offline, because this key is written by
    // OK and not by the switch.
    EXPECT_EQ(stored("WWW", "Online"), QStringLiteral("Yes"));
    EXPECT_TRUE(server.portsSet.empty());
}

// Guards an order inside OK. Setting a port brings the test server online again, so the state
// chosen in the dialog has to be read before the port is set and put back after it. With the port
// set last, the server would end up online and this test would fail.
TEST_F(WebcamDialog, OkKeepsTheListeningStateTheDialogLeft) {
    open();
    dialog->WebServer->EnableServer_Click();
    dialog->WebServer->StreamPort->setText(QStringLiteral("8181"));
    ASSERT_TRUE(pressOk());
    EXPECT_EQ(server.port, 8181);
    EXPECT_FALSE(server.online);
    EXPECT_EQ(stored("WWW", "Online"), QStringLiteral("No"));
    EXPECT_EQ(stored("WWW", "Port"), QStringLiteral("8181"));
}

// The limits are tried from both sides: 0 and 65536 are refused, 1 and 65535 accepted. Empty text,
// letters, a sign and a fraction are refused too, whereas a leading space, as in " 8080", is
// tolerated.
TEST_F(WebcamDialog, OkRefusesAPortOutsideOneTo65535AndStoresNothing) {
    struct Row {
        QString port;
        bool accepted;
    };
    // Keep the refused rows ahead of the accepted ones. The server is shared by all rows, and an
    // accepted row adds to portsSet, which a later refused row would expect to find empty.
    const Row rows[] = {{"0", false},     {"", false},     {"abc", false},
                        {"65536", false}, {"-80", false},  {"80.5", false},
                        {"1", true},      {"65535", true}, {" 8080", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.port.toStdString());
        app = freshApplication();
        open();
        dialog->WebServer->StreamPort->setText(row.port);
        // Makes sure that the message read below was shown for this row.
        ui::DialogSeam::clear();
        EXPECT_EQ(pressOk(), row.accepted);
        if (row.accepted) continue;
        EXPECT_EQ(ui::DialogSeam::lastShown()->text,
                  QStringLiteral("Please enter a listening port from 1 to 65535."));
        // TYPE belongs to another page. Its absence shows that the port is checked before any page
        // has stored its values, so a refusal leaves no half-written settings.
        EXPECT_EQ(stored("UPDATE", "TYPE"), Missing);
        EXPECT_EQ(stored("WWW", "Port"), Missing);
        EXPECT_TRUE(server.portsSet.empty());
    }
}

TEST_F(WebcamDialog, AStoreThatRefusesWritesKeepsTheDialogOpenAndSaysSo) {
    open();
    // Kept so that the variable can be put back; later reads and writes of the store depend on it.
    const QByteArray home = qgetenv("MORVANEL_CONFIG_HOME");
    // /dev/null is not a directory, so no folder or file can be created beneath it and the writes
    // fail whatever rights the user has.
    qputenv("MORVANEL_CONFIG_HOME", "/dev/null/settings");
    const bool closed = pressOk();
    // Restored ahead of the expectations, because the second OK needs a store that accepts writes.
    qputenv("MORVANEL_CONFIG_HOME", home);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(ui::DialogSeam::lastShown()->text.startsWith(
        QStringLiteral("Some settings could not be stored:")));
    // The same dialog is used again without reloading, so a failed store must neither close it nor
    // lose its values.
    EXPECT_TRUE(pressOk()) << "the values are still there to store";
    EXPECT_EQ(stored("WWW", "Port"), QStringLiteral("8080"));
}

// Ticking the option with an empty password field must stop OK before anything is stored.
// FILENAME, a key of another page, is checked for that reason. Once a password is typed the same
// dialog can be confirmed.
TEST_F(WebcamDialog, OkRefusesThePasswordOptionWithoutAPassword) {
    open();
    dialog->Preferences->UsePassword->setValue(1);
    EXPECT_FALSE(pressOk());
    EXPECT_EQ(ui::DialogSeam::lastShown()->text, QStringLiteral("Please enter a valid password."));
    EXPECT_EQ(stored("PREF", "USEPASS"), Missing);
    EXPECT_EQ(stored("IMAGE", "FILENAME"), Missing);
    dialog->Preferences->APassword->setText(QStringLiteral("x"));
    EXPECT_TRUE(pressOk());
    EXPECT_EQ(stored("PREF", "USEPASS"), QStringLiteral(" 1"));
}

TEST_F(WebcamDialog, AnUnreadableStoredPasswordIsKeptUntilANewOneIsTyped) {
    // Written with the plain writer and not the protected one, so the page finds a value that it
    // cannot unseal.
    store("PREF", "PASSWORD", QStringLiteral("bm85JAOoOJomRQEht0UqbZnsbwF7m4Vs"));
    open();
    EXPECT_TRUE(dialog->Preferences->storedPasswordUnreadable());
    // The field stays empty, so the user isn't shown the raw stored text as if it were the
    // password.
    EXPECT_TRUE(dialog->Preferences->APassword->text().isEmpty());
    ASSERT_TRUE(pressOk());
    // An empty field would normally mean no password. Here OK must leave the stored text exactly
    // as it was, or a password that is merely unreadable at the moment would be lost.
    EXPECT_EQ(stored("PREF", "PASSWORD"), QStringLiteral("bm85JAOoOJomRQEht0UqbZnsbwF7m4Vs"));

    // Loaded afresh from the same store, so the unreadable value is met again, this time with a
    // new password typed over it.
    open();
    dialog->Preferences->APassword->setText(QStringLiteral("fresh"));
    ASSERT_TRUE(pressOk());
    EXPECT_EQ(ReadProtectedSetting(app, "PREF", "PASSWORD"), QStringLiteral("fresh"));
}

// The ticks follow what the engine reports and not what was clicked. Ticking a row asks the engine
// to connect, after which the list is marked again from ConnectedDevice().
TEST_F(WebcamDialog, TheDeviceListTicksOnlyTheDeviceTheEngineReportsConnected) {
    engine.devices = {
        {"VFW", "000000", "Camera A"}, {"VFW", "000001", "Camera B"}, {"SCR", "0", "Screen"}};
    // The key is the system followed by the number without its leading zeros: id "000000" of VFW
    // is matched as "VFW0".
    engine.connected = QStringLiteral("VFW0");
    open();
    QTreeWidget &list = *dialog->Device->DeviceList;
    // Draws the list as one character per row, so a single comparison also shows that no second
    // row is ticked.
    const auto ticks = [&] {
        QString marks;
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            marks += list.topLevelItem(row)->checkState(0) == Qt::Checked ? 'x' : '.';
        return marks;
    };
    EXPECT_EQ(ticks(), QStringLiteral("x.."));

    // Changing the check state in code raises the same item signal as a user's click, so this goes
    // through the page's own handler. Id "000001" reaches the engine as 1.
    list.topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(engine.calls.last(), QStringLiteral("ConnectDriver VFW 1"));
    EXPECT_EQ(ticks(), QStringLiteral(".x."));

    // From here the test engine drops its connection when asked to connect. The row just ticked
    // and the one connected before must therefore both lose their ticks.
    engine.connectSucceeds = false;
    list.topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(engine.calls.last(), QStringLiteral("ConnectDriver SCR 0"));
    EXPECT_EQ(ticks(), QStringLiteral("...")) << "a failed connection ticks nothing";

    engine.connectSucceeds = true;
    // Connects a device again so that the disconnect button has something to end.
    list.topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialog->Device->VideoSettings->click(QStringLiteral("disconnect"));
    EXPECT_EQ(ticks(), QStringLiteral("..."));
    // An empty string and not Missing: the keys are still there but emptied, so no device is
    // remembered after disconnecting.
    EXPECT_EQ(stored("Device", "System"), QString());
    EXPECT_EQ(stored("Device", "ID"), QString());
}

// With an empty list the buttons still follow what the engine says it can do: the test engine has
// a source dialog but neither a display dialog nor an overlay.
TEST_F(WebcamDialog, NoDeviceShowsAnEmptyList) {
    open();
    EXPECT_EQ(dialog->Device->DeviceList->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog->Device->VideoSettings->button("videosource").Enabled());
    EXPECT_FALSE(dialog->Device->VideoSettings->button("videodisplay").Enabled());
    EXPECT_FALSE(dialog->Device->ViewMode->button("overlay").Enabled());
}

// Follows a stored value to the slider, its label and back into the store. " 100" and "35" survive
// as numbers. A missing key gives 0, while the out-of-range "250" gives 50, so it is replaced and
// not cut down to 100.
TEST_F(WebcamDialog, CompressionShowsAndKeepsEveryStoredValue) {
    struct Row {
        QString stored; // Missing: no key
        int slider;
        QString label;
        QString written;
    };
    const Row rows[] = {
        {Missing, 0, "JPEG Compression (0%)", " 0"},
        {" 100", 100, "JPEG Compression (100%)", " 100"},
        {"35", 35, "JPEG Compression (35%)", " 35"},
        {"250", 50, "JPEG Compression (50%)", " 50"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored.toStdString());
        app = freshApplication();
        // The first row leaves the key out altogether, which loads differently from a stored value
        // that is unusable.
        if (row.stored != Missing) store("IMAGE", "COMPRESSION", row.stored);
        open();
        EXPECT_EQ(dialog->Image->Compression->value(), row.slider);
        EXPECT_EQ(dialog->Image->CompressionLabel->Caption(), row.label);
        ASSERT_TRUE(pressOk());
        EXPECT_EQ(stored("IMAGE", "COMPRESSION"), row.written);
    }
}

// Reaching 0 moves on to the next unit in the list and starts at that unit's highest count: from
// unit 0 to unit 1 at 24, from unit 1 to unit 2 at 59. Unit 3 is the last, so there the unit stays
// and the count wraps to 59.
TEST_F(WebcamDialog, SpinningTheFirstCountDownToZeroTakesTheNextSmallerUnit) {
    struct Row {
        int unit;
        int expectedUnit;
        int expectedCount;
    };
    const Row rows[] = {{0, 1, 24}, {1, 2, 59}, {2, 3, 59}, {3, 3, 59}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.unit);
        app = freshApplication();
        store("UPDATE", "UNITI", QString::number(row.unit));
        // The count starts at 1, so setting 0 is a real change and the page is told of it.
        store("UPDATE", "PARTI", QStringLiteral("1"));
        open();
        dialog->Timer->PartIControl->setValue(0);
        EXPECT_EQ(dialog->Timer->PartIUnit->ListIndex(), row.expectedUnit);
        EXPECT_EQ(dialog->Timer->PartIControl->Value(), row.expectedCount);
    }
}

// Nothing is stored, so the first checks also fix the defaults: the second update type, every 30
// seconds. There is no unit smaller than seconds, hence no second count to offer.
TEST_F(WebcamDialog, SecondsAsFirstUnitHidesTheSecondUnit) {
    open();
    TimerPage &timer = *dialog->Timer;
    EXPECT_TRUE(timer.UpdateType[1]->isChecked());
    EXPECT_EQ(timer.PartIUnit->ListIndex(), 3);
    EXPECT_EQ(timer.PartIControl->Value(), 30);
    // isHidden() is asked because the dialog is never shown: isVisible() would be false for each
    // control and prove nothing.
    for (QWidget *control :
         {static_cast<QWidget *>(timer.PartIIUnit), static_cast<QWidget *>(timer.PartIIControl),
          static_cast<QWidget *>(timer.DoisPontos)})
        EXPECT_TRUE(control->isHidden());
    // A larger first unit brings the second one back, holding the next smaller unit, and sets the
    // limits of both counts.
    timer.PartIUnit->setListIndex(1);
    EXPECT_FALSE(timer.PartIIUnit->isHidden());
    EXPECT_EQ(timer.PartIIUnit->Text(), QStringLiteral("Minutes"));
    EXPECT_EQ(timer.PartIControl->Max(), 24);
    EXPECT_EQ(timer.PartIIControl->Max(), 59);
}

// 80 is the default port of http, so an address without a port already means it. The server's port
// is set before the dialog opens, as the caption is made while loading.
TEST_F(WebcamDialog, TheAddressShowsThePortUnlessItIs80) {
    const std::pair<int, QString> rows[] = {{80, "http://127.0.0.1/"},
                                            {8080, "http://127.0.0.1:8080/"}};
    for (const auto &[port, address] : rows) {
        server.port = port;
        open();
        EXPECT_EQ(dialog->WebServer->StreamURL->Caption(), address);
    }
}

// The hint in the option's caption must follow the field while it is being typed in, and blanks
// around the text don't count. " live.example.org " removes the hint and is stored trimmed,
// whereas two blanks bring the hint back and are stored as an empty string.
TEST_F(WebcamDialog, TheLiveDirectorySitsBesideThePublishOptionWhichSaysWhenItIsMissing) {
    const QString publish = QStringLiteral("Publish this webcam on Morvanel Live");
    const QString missing = publish + QStringLiteral(" (no live directory is set)");
    struct Row {
        const char *stored; // nullptr: the key is missing
        const char *typed;  // nullptr: left as loaded
        QString shownAtLoad;
        QString shownAfterTyping;
        QString storedByOk;
    };
    const Row rows[] = {
        {nullptr, nullptr, missing, missing, ""},
        {nullptr, " live.example.org ", missing, publish, "live.example.org"},
        {"live.example.org", nullptr, publish, publish, "live.example.org"},
        {"live.example.org", "  ", publish, missing, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.stored ? row.stored : "missing") + " / " +
                     (row.typed ? row.typed : "as loaded"));
        app = freshApplication();
        if (row.stored) store("WWW", "Directory", QLatin1String(row.stored));
        open();
        WebServerPage &page = *dialog->WebServer;
        EXPECT_EQ(page.LiveDirectory->text(), QLatin1String(row.stored ? row.stored : ""));
        EXPECT_EQ(page.PublishMorvanelNet->text(), row.shownAtLoad);
        if (row.typed) page.LiveDirectory->setText(QLatin1String(row.typed));
        EXPECT_EQ(page.PublishMorvanelNet->text(), row.shownAfterTyping);
        // The option keeps its own value whatever the field holds.
        EXPECT_EQ(page.PublishMorvanelNet->Value(), 1);
        ASSERT_TRUE(pressOk());
        EXPECT_EQ(stored("WWW", "Directory"), row.storedByOk);
    }
}

TEST_F(WebcamDialog, TheWebServerPageSpeaksTheUsersLanguage) {
    // The catalog is read once per process: the language is chosen in a process of its own.
    const testing_support::TempFolder data;
    // Pairs in the order of the page's Labels, which are counted from 1: the first pair belongs to
    // Labels[1]. The English text is the lookup key, so it must match the page's wording exactly.
    const std::pair<QString, QString> labels[] = {
        {"WebCam Description:", "Beschreibung:"},
        {"Publisher:", "Herausgeber:"},
        {"Listening port:", "Port:"},
        {"The stream server ables you to make a live webcam without using any auxiliar server, "
         "all requests are made to this computer and images are sent directly from the video "
         "capture device. A integrated Web server ables you publish web pages without other "
         "special software. With Morvanel Live you can publish your own live camera.",
         "Der eingebaute Server."},
        {"Index Page:", "Startseite:"},
    };
    // One translation per line, with a tab between the English and the German text.
    QByteArray catalog;
    for (const auto &[english, german] : labels)
        catalog += (english + QLatin1Char('\t') + german + QLatin1Char('\n')).toUtf8();
    QDir().mkpath(data.file(QStringLiteral("morvanel/translations")));
    testing_support::writeFile(data.file(QStringLiteral("morvanel/translations/de.txt")), catalog);
    // The folder and the language must be set before the child process runs, since it reads its
    // catalog from them.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("LANGUAGE", "de");
    testing_support::expectPassesInAChildProcess([&] {
        testing_support::Findings findings;
        frmAllSettings &shown = open();
        // Tab 4 is the web server page, counted from 0.
        shown.MasterFolder->setCurrentIndex(4);
        for (std::size_t label = 1; label < 6; ++label)
            findings.expect(shown.WebServer->Labels[label]->Caption() == labels[label - 1].second,
                            labels[label - 1].first.toStdString());
        return findings.ok;
    });
}

// A cancelled folder picker must not be taken for an empty choice. Both folders keep their values,
// and a real choice afterwards shows that the picker does work.
TEST_F(WebcamDialog, CancelledFolderChoicesKeepTheFolders) {
    store("IMAGE", "SAVEACOPY", QStringLiteral(" 1"));
    store("IMAGE", "PATH", QStringLiteral("/pictures"));
    open();
    EXPECT_TRUE(dialog->Image->BrowseButton->isEnabled());
    ui::DialogSeam::pushCancel();
    dialog->Image->BrowseButton_Click();
    // The closing slash was added when loading, not by the cancelled picker.
    EXPECT_EQ(dialog->Image->ArchivePath->Caption(), QStringLiteral("/pictures/"));
    ui::DialogSeam::pushCancel();
    dialog->WebServer->wwwpath_Click();
    // The server's own path is kept as it was given, without a slash; "/web" below gains one
    // because it was chosen.
    EXPECT_EQ(dialog->WebServer->wwwpathTag, QStringLiteral("/srv/www"));
    ui::DialogSeam::push(QStringLiteral("/web"));
    dialog->WebServer->wwwpath_Click();
    EXPECT_EQ(dialog->WebServer->wwwpathTag, QStringLiteral("/web/"));
    EXPECT_EQ(ui::DialogSeam::lastShown()->title, QStringLiteral("Choose the Web server path"));
    // The archive folder can be chosen just while a copy is to be saved.
    dialog->Image->SaveaCopy->setValue(0);
    EXPECT_FALSE(dialog->Image->BrowseButton->isEnabled());
}

// A text colour belongs to the one sample passed in, while the background is shared, so picking it
// once changes the other samples too. The store holds colours as decimal numbers: 0x0000FF becomes
// " 255" and 0x00FF00 becomes " 65280".
TEST_F(WebcamDialog, ColourButtonsSetTheSamples) {
    open();
    ui::DialogSeam::push(0x0000FFu);
    dialog->Image->ForeColor_Click(dialog->Image->DateSample);
    ui::DialogSeam::push(0x00FF00u);
    dialog->Image->BackColor_Click();
    EXPECT_EQ(dialog->Image->DateSample->ForeColor(), 0x0000FFu);
    EXPECT_EQ(dialog->Image->TimeSample->BackColor(), 0x00FF00u);
    EXPECT_EQ(dialog->Image->TextSample->BackColor(), 0x00FF00u);
    ASSERT_TRUE(pressOk());
    EXPECT_EQ(stored("IMAGE", "DATECOLOR"), QStringLiteral(" 255"));
    EXPECT_EQ(stored("IMAGE", "BACK"), QStringLiteral(" 65280"));
}

TEST_F(WebcamDialog, ThePreviewRateReachesTheEngineAtOnce) {
    store("PREF", "PFR", QStringLiteral("5"));
    open();
    // The rate is padded to two digits in the caption.
    EXPECT_EQ(dialog->Device->PFRDISP->Caption(), QStringLiteral("Preview Frame Rate (05 FPS)"));
    dialog->Device->PFR->setValue(30);
    // Loading sends the stored 5 and moving the slider sends 30, both without OK being pressed.
    EXPECT_EQ(engine.previewRates, (std::vector<int>{5, 30}));
}

TEST_F(WebcamDialog, TabsShowTheirPages) {
    open();
    const QStringList captions = {"Device",      "Timer",      "Image",
                                  "FTP Servers", "Web Server", "Preferences"};
    for (int tab = 0; tab < captions.size(); ++tab) {
        EXPECT_EQ(dialog->MasterFolder->tabText(tab), captions[tab]);
        dialog->MasterFolder->setCurrentIndex(tab);
        // FolderPix is counted from 1 and the tabs from 0, hence the offset.
        EXPECT_EQ(dialog->Pages->currentWidget(), dialog->FolderPix[size_t(tab + 1)]);
    }
}

// Covers the shared instance that programs use. Configure must come first, as instance() builds
// the dialog from that setup. Both Cancel and OK unload it, so a reference from instance() is not
// to be used past them.
TEST_F(WebcamDialog, TheDefaultInstanceUsesTheConfiguredProgram) {
    frmAllSettings::Configure(WebcamSetup(app, engine, server, frames));
    frmAllSettings &shown = frmAllSettings::instance();
    EXPECT_EQ(shown.setup().Application, app);
    EXPECT_TRUE(frmAllSettings::loaded());
    shown.Cancel_Button_Click();
    EXPECT_FALSE(frmAllSettings::loaded());

    // Shown modally, OK ends the showing and the next use loads the dialog afresh.
    frmAllSettings &modal = frmAllSettings::instance();
    // Queued before exec(), which blocks until the dialog closes; the click then runs inside its
    // event loop.
    QTimer::singleShot(0, &modal, [&modal] { modal.OK_Button_Click(); });
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
    EXPECT_FALSE(frmAllSettings::loaded());
    EXPECT_EQ(stored("WWW", "Port"), QStringLiteral("8080"));
}

} // namespace
