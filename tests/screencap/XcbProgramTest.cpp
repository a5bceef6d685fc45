// The screen capture utility on a real X display: the clipboard read back by another program
// (xclip), the tray icon in a real notification area (trayer) clicked by xdotool, the setup
// window carrying the menu where there is none, and the real Pemrick driven through its menu
// by xdotool, ended by SIGTERM in the middle of a recording.
#include "common/systemtray/SystemTray.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "screencap/MasterModule.h"
#include "screencap/RecorderSettings.h"
#include "screencap/SetupForm.h"
#include "screencap/WindowsAPI.h"
#include "tests/platform/capture/MediaProbe.h"
#include "tests/platform/screen/XvfbDisplay.h"
#include "tests/screencap/ScreenPattern.h"
#include "tests/screencap/XcbDesktop.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using screencap::Recorder;
using screencap::SetupForm;

// A helper program run to its end while this process goes on serving its events (the
// clipboard is served from here); its standard output, or nothing when it failed.
std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments,
                                  int timeoutMs = 20000, const QString &display = {}) {
    QProcess tool;
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        tool.setProcessEnvironment(environment);
    }
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000)) return std::nullopt;
    if (!testing_support::waitUntil([&] { return tool.state() == QProcess::NotRunning; },
                                    timeoutMs)) {
        tool.kill();
        tool.waitForFinished(5000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return std::nullopt;
    return tool.readAllStandardOutput();
}

// The bottom-right quadrant: no window of the tests covers it.
const QRect FreeQuadrant(XcbDesktopWidth / 2 + 20, XcbDesktopHeight / 2 + 20,
                         XcbDesktopWidth / 2 - 40, XcbDesktopHeight / 2 - 40);

class XcbProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ui::DialogSeam::clear();
        qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
        screencap::forgetDesktop();
    }
    void TearDown() override {
        if (SetupForm::loaded()) {
            if (Recorder.Recording) screencap::StopRecording();
            SetupForm::instance().exitProgram();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testing_support::isolateSettings();
        ui::DialogSeam::clear();
    }
    void loadProgram() {
        Recorder = screencap::RecorderState{};
        screencap::SetTitleAndDefaults();
        screencap::ReadSettings(folder.path());
        screencap::LoadSetupForm();
    }
    testing_support::TempFolder folder;
};

TEST_F(XcbProgram, WithoutNotificationAreaTheSetupWindowCarriesTheMenu) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    loadProgram();
    SetupForm &form = SetupForm::instance();
    EXPECT_TRUE(form.isVisible());
    ASSERT_NE(form.MenuBar, nullptr);
    EXPECT_TRUE(form.MenuBar->actions().contains(form.TrayMenu->menuAction()));
    // Its close box ends the program, as "Exit" does, when no recording runs.
    form.close();
    EXPECT_FALSE(SetupForm::loaded());
}

TEST_F(XcbProgram, CopyToClipboardIsReadByAnotherProgram) {
    loadProgram();
    SetupForm::instance().Menu->click(screencap::CopyToClipboardItem);
    const auto png = runTool("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_TRUE(png);
    QImage pasted;
    ASSERT_TRUE(pasted.loadFromData(*png, "PNG"));
    EXPECT_EQ(pasted.size(), QSize(XcbDesktopWidth, XcbDesktopHeight));
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32),
              SetupForm::instance().AuxPic->Image().convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(screen_pattern::areaIs(pasted, FreeQuadrant, QColor(255, 255, 0)));
}

// A notification area at the bottom of the screen (trayer's panel) for the length of a scope.
class NotificationArea {
public:
    NotificationArea() {
        trayer_.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                 "--width", "120", "--height", "32"});
        shown_ = trayer_.waitForStarted(10000) && testing_support::waitUntil([] {
                     return QSystemTrayIcon::isSystemTrayAvailable();
                 });
    }
    ~NotificationArea() {
        trayer_.terminate();
        trayer_.waitForFinished(5000);
        testing_support::waitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); });
    }
    bool isShown() const { return shown_; }

private:
    QProcess trayer_;
    bool shown_ = false;
};

// Once embedded, the icon sits in the panel at the bottom edge.
bool iconEmbedded(SetupForm &form) {
    return testing_support::waitUntil(
        [&] { return form.SystemTray->trayIcon().geometry().top() > XcbDesktopHeight / 2; });
}

// The right button on the icon, then the left one on the menu's entry, as the user chooses it.
// The first press may come before the panel has embedded the icon and be lost: it is given
// again until the menu shows.
bool chooseFromTrayMenu(SetupForm &form, int item) {
    const QPoint icon = form.SystemTray->trayIcon().geometry().center();
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        if (!runTool("xdotool", {"mousemove", QString::number(icon.x()), QString::number(icon.y()),
                                 "click", "3"}))
            return false;
        menuShown = testing_support::waitUntil([&] { return form.TrayMenu->isVisible(); }, 3000);
    }
    if (!menuShown) return false;
    const QPoint choice =
        form.TrayMenu->mapToGlobal(form.TrayMenu->actionGeometry(form.Menu->item(item)).center());
    return runTool("xdotool", {"mousemove", QString::number(choice.x()),
                               QString::number(choice.y()), "sleep", "0.2", "click", "1"}) &&
           testing_support::waitUntil([&] { return !form.TrayMenu->isVisible(); });
}

TEST_F(XcbProgram, TrayIconInANotificationAreaAnswersBothButtons) {
    std::optional<NotificationArea> area(std::in_place);
    ASSERT_TRUE(area->isShown());
    screencap::writeRecorderSetting("Mode", "1");
    screencap::writeRecorderSetting("Path", folder.file("shot.jpg"));
    loadProgram();
    SetupForm &form = SetupForm::instance();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.MenuBar, nullptr);
    ASSERT_TRUE(iconEmbedded(form));
    const QPoint icon = form.SystemTray->trayIcon().geometry().center();
    const QStringList at = {"mousemove", QString::number(icon.x()), QString::number(icon.y())};

    // The right button shows the tray menu. The first click may come before the panel has
    // embedded the icon and be lost: it is given again until the menu shows.
    bool menuShown = false;
    for (int attempt = 0; attempt < 5 && !menuShown; ++attempt) {
        ASSERT_TRUE(runTool("xdotool", at + QStringList{"click", "3"}));
        menuShown = testing_support::waitUntil([&] { return form.TrayMenu->isVisible(); }, 3000);
    }
    EXPECT_TRUE(menuShown);
    form.TrayMenu->hide();
    // The left button in a series mode takes a frame, or says how to start a series.
    ui::DialogSeam::push(ui::vbOK);
    ASSERT_TRUE(runTool("xdotool", at + QStringList{"click", "1"}));
    EXPECT_TRUE(testing_support::waitUntil([] {
        const auto box = ui::DialogSeam::lastShown();
        return box && box->text.startsWith("You need to start recording");
    }));
    const auto shows = [&](const char *key) {
        return form.SystemTray->trayIcon().icon().pixmap(32).toImage() ==
               form.trayPicture(QLatin1String(key)).toImage();
    };
    EXPECT_TRUE(shows("ready"));
    form.Menu->click(screencap::RecordItem);
    EXPECT_TRUE(shows("rec"));
    // A press soon after the last one is a double click, which the program leaves alone:
    // the user's next press comes later.
    const QString pause = QString::number(QApplication::doubleClickInterval() / 1000.0 + 0.2);
    ASSERT_TRUE(runTool("xdotool", QStringList{"sleep", pause} + at + QStringList{"click", "1"}));
    EXPECT_TRUE(
        testing_support::waitUntil([&] { return QFile::exists(folder.file("shot1.jpg")); }));
    form.Menu->click(screencap::RecordItem);
    EXPECT_TRUE(shows("ready"));
    // The tip says where the series' last picture went.
    EXPECT_EQ(form.SystemTray->ShownTip(), screencap::applicationTitle() + " - shot1.jpg");

    form.Menu->click(screencap::ExitItem);
    EXPECT_FALSE(SetupForm::loaded());
    area.reset();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
}

// Record and Stop chosen twice from the real tray menu: the second movie goes beside the first,
// which keeps every byte, and after each stop the icon's tip names the movie.
TEST_F(XcbProgram, EachRecordingKeepsItsMovieAndTheTrayTipSaysWhere) {
    const NotificationArea area;
    ASSERT_TRUE(area.isShown());
    screencap::writeRecorderSetting("Mode", "0");
    screencap::writeRecorderSetting("Path", folder.file("screen.avi"));
    loadProgram();
    SetupForm &form = SetupForm::instance();
    ASSERT_TRUE(iconEmbedded(form));
    EXPECT_EQ(form.SystemTray->ShownTip(), screencap::applicationTitle());
    QByteArray firstMovie;
    for (const QString name : {"screen.avi", "screen1.avi"}) {
        SCOPED_TRACE(name.toStdString());
        ui::DialogSeam::push(QString()); // full frames
        ui::DialogSeam::push(ui::vbOK);  // "Press Ok to Start Recording..."
        ASSERT_TRUE(chooseFromTrayMenu(form, screencap::RecordItem));
        ASSERT_TRUE(Recorder.Recording);
        EXPECT_EQ(form.SystemTray->ShownTip(), screencap::applicationTitle());
        ASSERT_TRUE(
            testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 3; }));
        ASSERT_TRUE(chooseFromTrayMenu(form, screencap::RecordItem)); // "Stop"
        EXPECT_FALSE(Recorder.Recording);
        EXPECT_EQ(form.SystemTray->ShownTip(), screencap::applicationTitle() + " - " + name);
        EXPECT_EQ(media_probe::decodeErrors(folder.file(name)), "");
        if (firstMovie.isEmpty()) firstMovie = testing_support::readFile(folder.file(name));
    }
    EXPECT_EQ(testing_support::readFile(folder.file("screen.avi")), firstMovie);
    form.Menu->click(screencap::ExitItem);
}

// A window of our own of one colour that draws itself when it is uncovered, as most programs'
// windows do: until it has, the server keeps there whatever covered it.
class SelfDrawnPattern : public QWidget {
public:
    SelfDrawnPattern(const QRect &area, const QColor &colour)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colour);
        setPalette(colours);
        setGeometry(area);
        show();
    }
};

bool screenShows(const QRect &area, const QColor &colour) {
    const QImage seen = screencap::grabDesktop(QSize(XcbDesktopWidth, XcbDesktopHeight));
    return !seen.isNull() && screen_pattern::areaIs(seen, area, colour);
}

// A grab chosen from the menu shows the desktop under the menu, not the menu. Under it lies a
// window of our own that draws itself when it is uncovered, as most programs' windows do (the
// server keeps the menu's pixels there until then): the grab waits for that.
TEST_F(XcbProgram, GrabsFromTheMenuShowTheDesktopUnderIt) {
    const QRect patternArea(40, 40, 300, 240);
    const QColor patternColour(200, 0, 200);
    ASSERT_FALSE(patternArea.intersects(FreeQuadrant));
    for (const int item : {screencap::CopyToClipboardItem, screencap::SaveAsItem}) {
        SCOPED_TRACE(item);
        loadProgram();
        SetupForm &form = SetupForm::instance();
        if (item == screencap::SaveAsItem) ui::DialogSeam::push(folder.file("saved.jpg"));
        const SelfDrawnPattern pattern(patternArea, patternColour);
        ASSERT_TRUE(
            testing_support::waitUntil([&] { return screenShows(patternArea, patternColour); }));

        form.TrayMenu->popup(patternArea.topLeft() + QPoint(20, 20));
        const QRect menuArea = form.TrayMenu->geometry();
        ASSERT_TRUE(patternArea.contains(menuArea));
        // The menu is on the screen before the user chooses from it.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            const QImage seen = screencap::grabDesktop(QSize(XcbDesktopWidth, XcbDesktopHeight));
            return !seen.isNull() && !screen_pattern::areaIs(seen, menuArea, patternColour);
        }));
        form.AuxPic->Image() = QImage();
        const QPoint choice = form.TrayMenu->mapToGlobal(
            form.TrayMenu->actionGeometry(form.Menu->item(item)).center());
        ASSERT_TRUE(runTool("xdotool", {"mousemove", QString::number(choice.x()),
                                        QString::number(choice.y()), "click", "1"}));
        ASSERT_TRUE(testing_support::waitUntil([&] { return !form.AuxPic->Image().isNull(); }));
        EXPECT_TRUE(screen_pattern::areaIs(form.AuxPic->Image(), menuArea, patternColour));
        form.exitProgram();
    }
}

// Frame 0 of a movie is the desktop at the moment the user answered the start box, not the box:
// the box is a real one, answered by a key, over a window that draws itself again.
TEST_F(XcbProgram, FirstFrameOfAMovieShowsTheDesktopNotTheStartBox) {
    const QRect whole(0, 0, XcbDesktopWidth, XcbDesktopHeight);
    const QColor patternColour(0, 200, 200);
    loadProgram();
    SetupForm &form = SetupForm::instance();
    const QString movie = folder.file("start.avi");
    form.FileFormatMode->setListIndex(screencap::AviMovie);
    form.FilenameField->setText(movie);
    form.FrameRateList->setListIndex(9);
    form.StrechImage->setValue(0);
    const SelfDrawnPattern pattern(whole, patternColour);
    ASSERT_TRUE(testing_support::waitUntil([&] { return screenShows(whole, patternColour); }));

    ui::DialogSeam::push(QString()); // full frames
    // The start box is answered once it is on the screen, as the user would.
    // A key that never reaches it gives up after a while: the box is then cancelled.
    bool answered = false;
    int looks = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (++looks > 40) {
            box->reject();
            return;
        }
        if (!screenShows(box->frameGeometry(), patternColour)) {
            box->activateWindow();
            answered = QProcess::startDetached("xdotool", {"key", "Return"});
        }
    });
    answer.start(500);
    form.Menu->click(screencap::RecordItem);
    answer.stop();
    EXPECT_TRUE(answered);
    ASSERT_TRUE(Recorder.Recording);
    ASSERT_TRUE(testing_support::waitUntil([] { return screencap::movieFramesWritten() >= 2; }));
    form.Menu->click(screencap::RecordItem);
    const QByteArray rgb = media_probe::decodedRgb(movie, XcbDesktopWidth, XcbDesktopHeight);
    ASSERT_FALSE(rgb.isEmpty());
    const QImage first(reinterpret_cast<const uchar *>(rgb.constData()), XcbDesktopWidth,
                       XcbDesktopHeight, XcbDesktopWidth * 3, QImage::Format_RGB888);
    EXPECT_TRUE(screen_pattern::areaIs(first, whole, patternColour));
}

// The real program on a display (Qt's own when empty), driven through its menu as a user would
// to a recording of full frames at 10 frames a second into the movie; true once the part file
// holds a few frames.
bool startRealRecording(QProcess &pemrick, const QString &movie, const QString &configFolder,
                        const QString &display = {}) {
    screencap::writeRecorderSetting("Mode", "0");
    screencap::writeRecorderSetting("Path", movie);
    screencap::writeRecorderSetting("FrameRate", "10");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MORVANEL_CONFIG_HOME", configFolder);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    pemrick.setProcessEnvironment(environment);
    pemrick.setWorkingDirectory(QFileInfo(movie).path());
    pemrick.setProcessChannelMode(QProcess::ForwardedChannels);
    pemrick.start(testing_support::programPath("Pemrick"), {});
    if (!pemrick.waitForStarted(10000)) return false;

    const auto tool = [&](const QStringList &arguments, int timeoutMs = 20000) {
        return runTool("xdotool", arguments, timeoutMs, display);
    };
    const auto windowOf = [&](const QString &name) {
        const auto found = tool({"search", "--sync", "--name", name}, 30000);
        return found ? QString::fromLatin1(found->split('\n').value(0)) : QString();
    };
    const QString setup = windowOf("^Video Morvanel Suite - Pemrick$");
    if (setup.isEmpty()) return false;
    // The menu bar's only menu, then its first item, "Record"; keys typed before the menu has
    // opened are lost, so the choice is made again until the compressor dialog shows.
    const auto shown = [&](const QString &name) {
        const auto found = tool({"search", "--name", name});
        return found && !found->trimmed().isEmpty();
    };
    bool compression = false;
    // A window that has only just been found may not take a click yet: that try is repeated too.
    for (int attempt = 0; attempt < 5 && !compression; ++attempt) {
        const bool chosen = tool({"mousemove", "--window", setup, "20", "10", "click", "1"}) &&
                            tool({"sleep", "0.5", "key", "Down", "Return"});
        compression = testing_support::waitUntil([&] { return shown("^Video Compression$"); },
                                                 chosen ? 5000 : 1000);
    }
    if (!compression || !tool({"sleep", "0.3", "key", "Return"})) return false; // full frames
    if (windowOf("^Pemrick Version 1.1$").isEmpty()) return false;
    if (!tool({"sleep", "0.3", "key", "Return"})) return false; // "Press Ok to Start..."
    const QString part = screencap::partPathOf(movie);
    return testing_support::waitUntil(
        [&] { return QFileInfo(part).size() > 4 * XcbDesktopWidth * XcbDesktopHeight * 3; }, 30000);
}

// A finished movie of full frames at 10 frames a second, read back by FFmpeg: its index and at
// least a few frames.
void expectFinishedMovie(const QString &movie) {
    EXPECT_FALSE(QFile::exists(screencap::partPathOf(movie)));
    const QJsonObject video = media_probe::videoStream(movie);
    EXPECT_EQ(video["codec_name"].toString(), "rawvideo");
    EXPECT_EQ(video["width"].toInt(), XcbDesktopWidth);
    EXPECT_EQ(video["r_frame_rate"].toString(), "10/1");
    EXPECT_GT(video["nb_frames"].toString().toInt(), 0); // the header counts the frames
    EXPECT_TRUE(media_probe::aviChunks(movie).index);
    EXPECT_GE(media_probe::decodedFrames(movie), 4);
    EXPECT_EQ(media_probe::decodeErrors(movie), "");
}

// SIGTERM in the middle of the recording still leaves a finished movie under its name; its
// first frame shows the desktop, not the box that started it.
TEST_F(XcbProgram, RealProgramEndedMidRecordingLeavesAFinishedMovie) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    const QString movie = folder.file("desktop.avi");
    QProcess pemrick;
    ASSERT_TRUE(startRealRecording(pemrick, movie, folder.file("config")));
    EXPECT_FALSE(QFile::exists(movie));

    pemrick.terminate();
    ASSERT_TRUE(pemrick.waitForFinished(30000));
    EXPECT_EQ(pemrick.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pemrick.exitCode(), 0);
    expectFinishedMovie(movie);
    const QByteArray rgb = media_probe::decodedRgb(movie, XcbDesktopWidth, XcbDesktopHeight);
    ASSERT_FALSE(rgb.isEmpty());
    const QImage first(reinterpret_cast<const uchar *>(rgb.constData()), XcbDesktopWidth,
                       XcbDesktopHeight, XcbDesktopWidth * 3, QImage::Format_RGB888);
    EXPECT_TRUE(screen_pattern::areaIs(first, FreeQuadrant, QColor(255, 255, 0)));
}

// The X server going away in the middle of the recording ends the program, but the movie is
// finished under its name first, as a stop leaves it.
TEST_F(XcbProgram, RealProgramWhoseDisplayGoesLeavesAFinishedMovie) {
    auto display = std::make_unique<XvfbDisplay>(XcbDesktopWidth, XcbDesktopHeight);
    ASSERT_TRUE(display->isRunning()) << display->errorText().toStdString();
    const QString movie = folder.file("lost.avi");
    QProcess pemrick;
    ASSERT_TRUE(startRealRecording(pemrick, movie, folder.file("config"), display->name()));
    EXPECT_FALSE(QFile::exists(movie));

    display.reset();
    ASSERT_TRUE(pemrick.waitForFinished(30000));
    EXPECT_EQ(pemrick.exitStatus(), QProcess::NormalExit);
    expectFinishedMovie(movie);
}

} // namespace
