// Capture parameter files through the real studio on the test card: the files its controls
// write, byte for byte; set-ups carried through ".qsp" files by the File menu and the command
// line; the state files "qnsr.qn2" across a restart and "qnsr.qn3" across a change of driver;
// saves that cannot be written and passwords that cannot be read, told to the user.
#include "studio/params/CaptureParameters.h"

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/upload/NetConfig.h"
#include "studio/window/Master.h"
#include "studio/window/MultipleImageSettingsPanel.h"
#include "tests/studio/params/paramfile/CreatedLine.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace studio;
using testing_support::readFile;
using testing_support::writeFile;
using ui::DialogSeam;

namespace {

Master &master() {
    return Master::instance();
}

void pressOnly(ui::Toolbar *toolbar, const QStringList &keys, const QString &down) {
    for (const QString &key : keys)
        toolbar->button(key).setValue(key == down ? 1 : 0);
}

// The set-ups of the golden files, made through the studio's own controls and the fields its
// dialogs (colour, other information, FTP settings, advanced settings) fill.
void setCommon() {
    Globals.CaptureFileName = QStringLiteral("/home/ann/capture.avi");
    Globals.AutostartHours = 0;
    Globals.AutostartMinutes = 1;
    Globals.AutostartSeconds = 30;
    master().previewrate->setListIndex(14);
}

void setAviOtherInfo(ui::Toolbar *toolbar, bool writeInfo) {
    toolbar->button("writeinfo").setValue(writeInfo ? 1 : 0);
    const char *texts[] = {"Morvanel, Inc.", "Ann", "Harbour", "", "Test Card", "first take"};
    for (int i = 0; i < 6; ++i)
        Globals.AviOtherInfo[static_cast<size_t>(i)] = QString::fromLatin1(texts[i]);
}

void setMovie() {
    Master &m = master();
    setCommon();
    m.FileMenu_Click(0);
    m.AudioMenu_Click(1);
    m.AudioChannels->setListIndex(1);
    m.AudioBits->setListIndex(1);
    m.AudioRate->setListIndex(2);
    setAviOtherInfo(m.MovieToolbar, true);
    Globals.MovieFrameRate = 29.97; // what a double-click on the frame rate sets
    m.MovieDisableLimit->setValue(0);
    m.MovieHoursControl->setValue(0);
    m.MovieMinutesControl->setValue(1);
    m.MovieSecondsControl->setValue(30);
    capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    parms.fYield = 1;
    parms.wNumVideoRequested = 10;
    parms.wNumAudioRequested = 4;
    parms.fUsingDOSMemory = 0;
    parms.fDisableWriteCache = 1;
    parms.dwIndexSize = 324000;
    parms.wChunkGranularity = 0;
    parms.wPercentDropForError = 10;
}

void setStamp(ui::Toolbar *toolbar, ui::ComboBox *time, ui::ComboBox *date, ui::ComboBox *text,
              QLineEdit *caption, const QString &captionText) {
    toolbar->button("time").setValue(1);
    toolbar->button("date").setValue(0);
    toolbar->button("text").setValue(1);
    Globals.StampTimeColor = 255;
    Globals.StampDateColor = 65280;
    Globals.StampTextColor = 16777215;
    time->setListIndex(0);
    date->setListIndex(5);
    text->setListIndex(-1);
    caption->setText(captionText);
}

void setSingleImage() {
    Master &m = master();
    setCommon();
    m.FileMenu_Click(1);
    setStamp(m.ImageToolbar, m.ImageTimePosition, m.ImageDatePosition, m.ImageTextPosition,
             m.ImageText, "Garden cam");
}

void setMultipleImage() {
    Master &m = master();
    setCommon();
    m.FileMenu_Click(2);
    m.MultipleImageMode->setListIndex(2);
    // The JPEG output renamed the capture file; the golden file keeps the movie's name.
    Globals.CaptureFileName = QStringLiteral("/home/ann/capture.avi");
    m.MultipleImageFrameRate->setListIndex(4);
    setStamp(m.MultipleImageToolbar2, m.MultipleImageTimePosition, m.MultipleImageDatePosition,
             m.MultipleImageTextPosition, m.MultipleImageText, "Frame &FRM&, &DATE");
    pressOnly(m.TriggerType, {"manual", "timer", "motion", "joystick"}, "timer");
    m.MultipleImageHoursControl->setValue(1);
    m.MultipleImageMinutesControl->setValue(2);
    m.MultipleImageSecondsControl->setValue(5);
    setAviOtherInfo(m.MultipleImageToolbar, false);
    m.MultipleImageToolbar->button("ftp").setValue(1);
    Globals.FtpTarget = {"127.0.0.1", "cam", "", "/uploads", 2121};
}

void setNoMode() {
    setCommon();
    master().MainToolbar_ButtonClick(master().MainToolbar->button("avibuilder"));
}

// What a fresh studio shows, and none of the set-ups above: the default set-up of a load from
// no file, fields the dialogs fill emptied, the lists a load does not always set at their
// start-up entries.
void resetStudio(const QString &appFolder) {
    Master &m = master();
    Globals.AviOtherInfo = {};
    Globals.FtpTarget = {};
    Globals.StampTimeColor = Globals.StampDateColor = Globals.StampTextColor = 0;
    Globals.MovieFrameRate = 12;
    m.MultipleImageMode->setListIndex(0);
    for (ui::ComboBox *list : {m.ImageTextPosition, m.MultipleImageTextPosition})
        list->setListIndex(0);
    LoadCaptureParameters(appFolder + "never-saved.qsp");
}

// A set-up as the file it makes (the password in the clear: its protected form changes at
// every save), so a difference reads as the lines that differ.
std::string described(CaptureParameters p) {
    const QString password = p.ftpPassword;
    p.ftpPassword.clear();
    const QByteArray bytes =
        captureParameterBytes(p, AdvancedSection::Included, {}, QDateTime()).bytes;
    return (bytes + "Password in the clear=" + password.toUtf8()).toStdString();
}

std::string currentSetUp() {
    return described(collectCaptureParameters());
}

int boxesSaying(const QString &text) {
    int count = 0;
    for (const ui::ShownDialog &shown : DialogSeam::shown())
        if (shown.kind == ui::DialogKind::MessageBox && shown.text.contains(text)) ++count;
    return count;
}

struct SetUpRow {
    const char *name;
    std::function<void()> setUp;
};

// The AVI builder has no set-up of its own: its file names no capture mode, and opening it
// selects the movie mode.
const SetUpRow SetUps[] = {
    {"movie", setMovie},
    {"single-image", setSingleImage},
    {"multiple-image", setMultipleImage},
};

// A list with no entry chosen is left as it is by a load; the round trips choose one.
void choosePositionsAFileCarries() {
    master().ImageTextPosition->setListIndex(3);
    master().MultipleImageTextPosition->setListIndex(3);
}

} // namespace

// The real studio on the test card, in a program folder of its own.
class CaptureParametersStudio : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("testcard");
    }

    // A start of the studio as a new process makes it: fresh shared state, then the load.
    Master &startStudio(const QString &commandLine = QString()) {
        freshStart(commandLine);
        master().show();
        EXPECT_TRUE(driverConnected());
        return master();
    }

    void restartStudio(const QString &commandLine = QString()) {
        ASSERT_TRUE(master().unloadBy(CloseMode::Code));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startStudio(commandLine);
    }

    QString appFile(const QString &name) const { return Globals.AppFolder + name; }
};

TEST_F(CaptureParametersStudio, WritesTheGoldenFilesFromItsControls) {
    startStudio();
    struct Row {
        const char *golden;
        void (*setUp)();
        const char *savedAs; // in the program folder
    };
    const Row rows[] = {
        {"movie.qsp", setMovie, "movie.qsp"},
        {"movie.qnsr.qn3", setMovie, "qnsr.qn3"},
        {"single-image.qsp", setSingleImage, "single.qsp"},
        {"multiple-image.qsp", setMultipleImage, "multiple.qsp"},
        {"no-mode.qsp", setNoMode, "none.qsp"},
    };
    const QString actualFolder = QStringLiteral(PARAMSTUDIO_ACTUAL_DIR);
    QDir().mkpath(actualFolder);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.golden);
        row.setUp();
        SaveCaptureParameters(appFile(row.savedAs));
        const QByteArray actual = maskCreatedLine(readFile(appFile(row.savedAs)));
        // The golden files name the card the way the record writer's tests do.
        const QByteArray expected =
            readFile(QStringLiteral(PARAMFILE_GOLDEN_DIR "/") + row.golden)
                .replace("Device Description=Test Card\r\n",
                         "Device Description=" + VideoScreen::instance().windowTitle().toLatin1() +
                             "\r\n");
        if (actual != expected) writeFile(actualFolder + '/' + row.golden, actual);
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(CaptureParametersStudio, FileMenuSavesAndOpensTheSameSetUpInEveryMode) {
    Master &m = startStudio();
    for (const SetUpRow &row : SetUps) {
        SCOPED_TRACE(row.name);
        row.setUp();
        Globals.FtpTarget.Password = "pa$$, word"; // written protected, read back whole
        choosePositionsAFileCarries();
        const std::string before = currentSetUp();
        // Saved under the name the user picks; opened by its ending in any letter case.
        const QString file = folder.file(QString::fromLatin1(row.name) + ".QSP");
        DialogSeam::push(file);
        m.FileMenu_Click(6);
        ASSERT_TRUE(QFileInfo::exists(file));
        resetStudio(Globals.AppFolder);
        EXPECT_NE(currentSetUp(), before);
        DialogSeam::push(file);
        m.FileMenu_Click(5);
        EXPECT_EQ(currentSetUp(), before);
        EXPECT_EQ(boxesSaying(""), 0) << DialogSeam::lastShown()->text.toStdString();
        DialogSeam::clear();
    }
}

TEST_F(CaptureParametersStudio, TheTriggerPanelShowsWhatTheLoadedTriggerNeeds) {
    Master &m = startStudio();
    MultipleImageSettingsPanel &panel = *m.MultipleImagePanel;
    struct Row {
        const char *trigger;
        const char *pressed;
        bool shooter, interval, motionLabel;
    };
    const Row rows[] = {
        {"Manual", "manual", true, false, false},    {"timer", "timer", false, true, false},
        {"MOTION", "motion", false, false, true},    {"joystick", "joystick", true, false, false},
        {"Sometimes", "manual", true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.trigger);
        const QString file = folder.file("trigger.qsp");
        writeFile(file, QByteArray("Capture=Multiple Image\r\nTrigger=") + row.trigger +
                            "\r\nInterval= 3725\r\n");
        LoadCaptureParameters(file);
        for (const char *key : {"manual", "timer", "motion", "joystick"})
            EXPECT_EQ(m.TriggerType->button(key).down(), qstrcmp(key, row.pressed) == 0) << key;
        EXPECT_EQ(!m.Shooter->isHidden(), row.shooter);
        for (QWidget *control : std::initializer_list<QWidget *>{
                 panel.MultipleImageHoursDisplay, m.MultipleImageHoursControl,
                 panel.MultipleImageSecondsDisplay, m.MultipleImageSecondsControl})
            EXPECT_EQ(!control->isHidden(), row.interval);
        EXPECT_EQ(!m.MotionLabel->isHidden(), row.motionLabel);
        if (row.interval) {
            EXPECT_EQ(m.MultipleImageHoursControl->Value() * 3600 +
                          m.MultipleImageMinutesControl->Value() * 60 +
                          m.MultipleImageSecondsControl->Value(),
                      3725);
        }
    }
}

TEST_F(CaptureParametersStudio, TheCommandLineFileIsAppliedAfterTheStateFile) {
    startStudio();
    setSingleImage();
    choosePositionsAFileCarries();
    const std::string saved = currentSetUp();
    const QString file = folder.file("garden cam.qsp");
    SaveCaptureParameters(file);
    setMovie(); // what "qnsr.qn2" keeps at the close
    restartStudio(file);
    EXPECT_EQ(currentSetUp(), saved);

    // A name that is no file is told, and the studio starts from its state file.
    const QString missing = folder.file("gone.qsp");
    DialogSeam::push(ui::vbOK);
    restartStudio(missing);
    EXPECT_EQ(boxesSaying("Cannot open " + missing), 1);
    EXPECT_EQ(currentSetUp(), saved);
}

TEST_F(CaptureParametersStudio, TheStateFilesCarryTheSetUpAcrossARestartAndADriverChange) {
    startStudio();
    setMultipleImage();
    choosePositionsAFileCarries();
    Globals.FtpTarget.Password = "secret";
    const std::string multiple = currentSetUp();
    restartStudio();
    EXPECT_TRUE(QFileInfo::exists(appFile("qnsr.qn2")));
    EXPECT_EQ(currentSetUp(), multiple);
    EXPECT_EQ(Globals.FtpTarget.Password, "secret");

    // A new connection keeps the movie panel; the capture set-up record is the new driver's.
    setMovie();
    master().MovieDisableLimit->setValue(1);
    CaptureParameters movie = collectCaptureParameters();
    master().DeviceToolbar->clickMenu("device", 1);
    ASSERT_EQ(VideoScreen::instance().DeviceFamily, "vfw");
    EXPECT_FALSE(readFile(appFile("qnsr.qn3")).contains("Advanced Settings"));
    CaptureParameters afterChange = collectCaptureParameters();
    movie.advanced.reset();
    afterChange.advanced.reset();
    EXPECT_EQ(described(afterChange), described(movie));
}

// The test card has no overlay: a file that asks for it, or names no view mode (whose default
// is overlay), leaves the card previewing, shown so on the view buttons and stored so again.
TEST_F(CaptureParametersStudio, ADriverWithoutOverlayPreviewsWhereAFileAsksForOverlay) {
    Master &m = startStudio();
    const std::pair<const char *, QByteArray> rows[] = {
        {"no view mode", "Capture=Movie\r\n"},
        {"overlay", "View Mode=Overlay\r\nCapture=Movie\r\n"},
        {"overlay in lower case", "view mode=overlay\r\nCapture=Movie\r\n"},
    };
    for (const auto &[name, lines] : rows) {
        SCOPED_TRACE(name);
        const QString file = folder.file("view.qsp");
        writeFile(file, lines);
        DialogSeam::push(file);
        m.FileMenu_Click(5);
        ui::ToolbarButton &overlay = m.DeviceToolbar->button("overlay");
        EXPECT_EQ(overlay.Value(), 0);
        EXPECT_FALSE(overlay.Enabled());
        EXPECT_EQ(m.DeviceToolbar->button("preview").Value(), 1);
        const QString saved = folder.file("saved.qsp");
        DialogSeam::push(saved);
        m.FileMenu_Click(6);
        EXPECT_TRUE(readFile(saved).contains("\r\nView Mode=Preview\r\n"));
    }
    // The state file kept at the close says so too, and the next start previews.
    restartStudio();
    EXPECT_TRUE(readFile(appFile("qnsr.qn2")).contains("\r\nView Mode=Preview\r\n"));
    EXPECT_EQ(master().DeviceToolbar->button("overlay").Value(), 0);
    EXPECT_EQ(master().DeviceToolbar->button("preview").Value(), 1);
}

TEST_F(CaptureParametersStudio, ASaveThatCannotBeWrittenIsToldOnce) {
    Master &m = startStudio();
    // The File menu tells each failure, titled with the program's title.
    const QString unwritable = folder.file("no such folder/setup.qsp");
    DialogSeam::push(unwritable);
    DialogSeam::push(ui::vbOK);
    m.FileMenu_Click(6);
    ASSERT_EQ(boxesSaying(unwritable), 1);
    EXPECT_EQ(DialogSeam::lastShown()->title, "Video Morvanel 2003");

    // A state file in the way of a folder: the first failure is told, later ones at further
    // connections are not, and the close goes on.
    for (const char *stateFile : {"qnsr.qn3", "qnsr.qn2"}) {
        QFile::remove(appFile(stateFile));
        QDir().mkpath(appFile(stateFile));
        writeFile(appFile(stateFile) + "/kept", "a folder with something in it stays");
    }
    for (int i = 0; i < 4; ++i)
        DialogSeam::push(ui::vbOK);
    m.DeviceToolbar->clickMenu("device", 1);
    m.DeviceToolbar->clickMenu("device", 1);
    EXPECT_EQ(boxesSaying("qnsr.qn3"), 1);
    EXPECT_TRUE(m.unloadBy(CloseMode::Code));
    EXPECT_EQ(boxesSaying("qnsr.qn2"), 1);
    EXPECT_EQ(boxesSaying("qnsr.qn3"), 1);
}

TEST_F(CaptureParametersStudio, AFileWithoutACaptureModeOpensInMovieMode) {
    Master &m = startStudio();
    setNoMode();
    const QString file = folder.file("builder.qsp");
    SaveCaptureParameters(file);
    m.FileMenu_Click(1);
    Globals.AutostartSeconds = 5;
    LoadCaptureParameters(file);
    EXPECT_TRUE(m.MasterBar->band("movie").Visible());
    EXPECT_EQ(m.MainToolbar->button("movie").Value(), 1);
    EXPECT_EQ(Globals.AutostartSeconds, 30);
    EXPECT_EQ(Globals.CaptureFileName, "/home/ann/capture.avi");
}

TEST_F(CaptureParametersStudio, APasswordThatCannotBeUnprotectedIsTold) {
    Master &m = startStudio();
    Globals.FtpTarget.Password = "before";
    const QString file = folder.file("other user.qsp");
    writeFile(file, "Capture=Multiple Image\r\nUsername=cam\r\nPassword=$protected$00ff12\r\n");
    DialogSeam::push(file);
    DialogSeam::push(ui::vbOK);
    m.FileMenu_Click(5);
    EXPECT_EQ(boxesSaying("FTP password"), 1);
    EXPECT_EQ(Globals.FtpTarget.Username, "cam");
    EXPECT_EQ(Globals.FtpTarget.Password, "");
}

// The FTP settings a multiple-image file carries are edited in their own dialog, not modal.
TEST_F(CaptureParametersStudio, TheInternetSettingsButtonShowsTheFtpSettings) {
    Master &m = startStudio();
    m.FileMenu_Click(2);
    Globals.FtpTarget = {"127.0.0.1", "cam", "", "/uploads", 2121};
    m.MultipleImageToolbar_ButtonClick(m.MultipleImageToolbar->button("netset"));
    ASSERT_TRUE(NetConfig::loaded());
    EXPECT_TRUE(NetConfig::instance().isVisible());
    EXPECT_FALSE(NetConfig::instance().isModal());
    EXPECT_EQ(NetConfig::instance().frmFTP_Address->text(), "127.0.0.1");
    NetConfig::unload();
}

// A movie set up at 29.97 frames per second (the double-click on the rate), saved, and opened
// again after the rate was stepped elsewhere: the panel comes back to the file's rate, and the
// capture time of the next recording reads the movie's own length.
TEST_F(CaptureParametersStudio, AFileSavedAt2997FramesPerSecondTimesItsMovieAtThatRate) {
    Master &m = startStudio();
    m.FileMenu->item(0)->trigger();
    m.AudioMenu->item(0)->trigger(); // "Audio Off"
    QTest::mouseDClick(m.MovieFrameRateDisplay, Qt::LeftButton);
    ASSERT_EQ(Globals.MovieFrameRate, 29.97);
    m.MovieSecondsControl->setValue(3);
    Globals.CaptureFileName = folder.file("clip.avi");
    const QString file = folder.file("ntsc.qsp");
    DialogSeam::push(file);
    m.FileMenu->item(6)->trigger();
    ASSERT_TRUE(readFile(file).contains("Frame Rate= 29.97\r\n"));

    m.MovieFrameRateControl->setValue(10);
    DialogSeam::push(file);
    m.FileMenu->item(5)->trigger();
    EXPECT_EQ(Globals.MovieFrameRate, 29.97);
    EXPECT_EQ(m.MovieFrameRateDisplay->Caption(), "29.97");
    EXPECT_EQ(m.MovieFrameRateControl->Value(), 29);

    m.OperationBar->click("record");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m.StatusString->Caption().startsWith("Stopped"); }, 30000))
        << m.StatusString->Caption().toStdString();
    const int frames = probeMovie(folder.file("clip.avi")).frames;
    EXPECT_NEAR(frames, 90, 1);
    EXPECT_TRUE(m.StatusTime->Caption().startsWith("00:00:03."))
        << m.StatusTime->Caption().toStdString();
}
