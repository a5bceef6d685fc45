#include "platform/basic/DateTimeText.h"
#include "platform/settings/SettingsStore.h"
#include "platform/shell/Folders.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/window/Splash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

using namespace studio;

class StartUpSteps : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
        Globals = StudioGlobals{};
    }
    void store(const SettingKey &key, const QString &value) { writeSetting(key, value); }
    testing_support::TempFolder folder;
};

TEST_F(StartUpSteps, TheProgramFolderEndsInOneSlash) {
    struct Row {
        QString current;
        QString appFolder;
    };
    const Row rows[] = {
        {"/", "/"}, {"/home/user/Video", "/home/user/Video/"}, {"/tmp/x/", "/tmp/x/"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.current.toStdString());
        FixProgramFolder(r.current);
        EXPECT_EQ(Globals.AppFolder, r.appFolder);
        EXPECT_EQ(HelpFile(), r.appFolder + "morvanel.html");
    }
}

TEST_F(StartUpSteps, DefaultsBeforeAnySettingIsRead) {
    SetStartDefaults();
    EXPECT_EQ(Globals.PreviewFrameRate, 10);
    EXPECT_EQ(Globals.AutostartHours, 0);
    EXPECT_EQ(Globals.AutostartMinutes, 0);
    EXPECT_EQ(Globals.AutostartSeconds, 10);
    // The drive-root default lands in the user's home folder.
    EXPECT_EQ(Globals.CaptureFileName, QDir::homePath() + "/morvanel.avi");
}

TEST_F(StartUpSteps, MotionSensitivityRoundsHalfToEvenAndAnOverflowKeepsTheDefault) {
    struct Row {
        std::optional<QString> stored; // nothing: the key is absent
        std::int16_t expected;
    };
    const Row rows[] = {
        {std::nullopt, 5}, {"7.5", 8},    {"6.5", 6},       {"abc", 0}, {" 12x", 12},
        {"40000", 5},      {"-40000", 5}, {"32767", 32767}, {"-3", -3}, {"1e9", 5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.stored.value_or("<absent>").toStdString());
        if (r.stored)
            store(StudioSettings::MotionSensitivity, *r.stored);
        else
            settings::deleteSetting("QN", "MD", "SENSE");
        Globals.MotionSensitivity = 99;
        ReadSettingsBeforeSplash();
        EXPECT_EQ(Globals.MotionSensitivity, r.expected);
    }
}

TEST_F(StartUpSteps, SettingsReadAfterTheSplashTakeTheirDefaults) {
    ReadSettingsAfterSplash();
    EXPECT_EQ(Globals.PopUpViewer, "");
    EXPECT_EQ(Globals.AutoPlay, "");
    EXPECT_EQ(Globals.EventSounds, "1");
    EXPECT_EQ(Globals.JpegQuality, 100);

    store(StudioSettings::PopUpViewer, "1");
    store(StudioSettings::AutoPlay, "0");
    store(StudioSettings::EventSounds, "0");
    const std::pair<QString, std::int32_t> qualities[] = {
        {"75", 75}, {"62.5", 62}, {"63.5", 64}, {"none", 0}, {"1e12", 100}};
    for (const auto &[stored, expected] : qualities) {
        SCOPED_TRACE(stored.toStdString());
        store(StudioSettings::JpegCompression, stored);
        ReadSettingsAfterSplash();
        EXPECT_EQ(Globals.JpegQuality, expected);
    }
    EXPECT_EQ(Globals.PopUpViewer, "1");
    EXPECT_EQ(Globals.AutoPlay, "0");
    EXPECT_EQ(Globals.EventSounds, "0");
}

TEST_F(StartUpSteps, TheInstallRecordNamesVersionBuildFolderAndTime) {
    writeInstallRecord("/opt/morvanel/", {2, 5, 37});
    const auto installed = [](const char *key) {
        return settings::getSetting("MORVANEL", "Video Morvanel", key, "<absent>");
    };
    EXPECT_EQ(installed("Version"), "2.5");
    EXPECT_EQ(installed("Build"), "37");
    EXPECT_EQ(installed("Path"), "/opt/morvanel/");
    EXPECT_EQ(installed("Date"), basic::todayText());
    EXPECT_FALSE(installed("Time").isEmpty());
    EXPECT_NE(installed("Time"), "<absent>");

    writeInstallRecord("/other/", {3, 10, 0});
    EXPECT_EQ(installed("Version"), "3.10");
    EXPECT_EQ(installed("Build"), "0");
}

TEST_F(StartUpSteps, TheSplashClosesItselfAndLetsTheStartGoOn) {
    ShowSplash(); // modal: returns only once the splash has closed itself
    EXPECT_FALSE(Splash::loaded());
}

// The real program, started as a user starts it: in a folder of its own, with its own store.
class StartUpProgram : public ::testing::Test {
protected:
    QString installed(const char *key) {
        return settings::getSetting("MORVANEL", "Video Morvanel", key, QString());
    }
    void start(QProcess &studio) {
        const QString config = folder.file("config");
        qputenv("MORVANEL_CONFIG_HOME", config.toUtf8());
        QDir().mkpath(folder.file("work"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MORVANEL_CONFIG_HOME", config);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_DATA_HOME", folder.file("data"));
        studio.setProcessEnvironment(environment);
        studio.setWorkingDirectory(folder.file("work"));
        studio.start(testing_support::programPath("rivo2"), {});
    }
    // The program has its own handler for a polite end (bit 15 of its caught-signal mask).
    static bool catchesTerminate(const QProcess &studio) {
        const QByteArray status =
            testing_support::readFile(QStringLiteral("/proc/%1/status").arg(studio.processId()));
        for (const QByteArray &line : status.split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }
    testing_support::TempFolder folder;
};

TEST_F(StartUpProgram, WritesTheInstallRecordAndKeepsTheSettingsItRead) {
    qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
    settings::saveSetting("QN", "QN", "PUMV", "1");
    QProcess studio;
    start(studio);
    ASSERT_TRUE(studio.waitForStarted(10000));

    // The record is written once the splash has closed itself.
    QTRY_VERIFY_WITH_TIMEOUT(!installed("Time").isEmpty(), 30000);
    EXPECT_EQ(installed("Path"), folder.file("work") + "/");
    EXPECT_EQ(installed("Version"), "2.5");
    EXPECT_EQ(installed("Build"), "37");
    EXPECT_EQ(installed("Date"), basic::todayText());
    EXPECT_EQ(studio.state(), QProcess::Running);

    // The end of the session closes the window without a question, writing back the flags it
    // read: the stored one kept, the absent ones as their defaults.
    studio.terminate();
    ASSERT_TRUE(studio.waitForFinished(20000)) << studio.readAllStandardError().toStdString();
    EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(studio.exitCode(), 0);
    EXPECT_EQ(settings::getSetting("QN", "QN", "PUMV", "<absent>"), "1");
    EXPECT_EQ(settings::getSetting("QN", "QN", "AP", "<absent>"), "");
    EXPECT_EQ(settings::getSetting("QN", "QN", "ES", "<absent>"), "1");
}

// An end asked for while the splash shows (or the main window loads) waits for the start to
// finish, then closes the studio as a session end does; it neither crashes nor is lost.
TEST_F(StartUpProgram, AnEndAskedForDuringTheStartClosesOnceTheStartIsDone) {
    QProcess studio;
    start(studio);
    ASSERT_TRUE(studio.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(catchesTerminate(studio), 20000);
    ASSERT_TRUE(installed("Time").isEmpty()); // still inside the splash
    studio.terminate();

    ASSERT_TRUE(studio.waitForFinished(30000)) << studio.readAllStandardError().toStdString();
    EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(studio.exitCode(), 0);
    EXPECT_FALSE(installed("Time").isEmpty());
    EXPECT_EQ(settings::getSetting("QN", "QN", "ES", "<absent>"), "1");
}

// Under a file-size limit a write that passes it fails, rather than the limit's signal ending
// the studio: the settings (small) are written, the state file (larger) is refused, and the
// studio ends normally.
TEST_F(StartUpProgram, AFileSizeLimitFailsTheWriteWithoutEndingTheStudio) {
    QProcess studio;
    studio.setChildProcessModifier([] {
        const rlimit small{1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    start(studio);
    ASSERT_TRUE(studio.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!installed("Time").isEmpty(), 30000);
    studio.terminate();
    ASSERT_TRUE(studio.waitForFinished(30000)) << studio.readAllStandardError().toStdString();
    EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(studio.exitCode(), 0);
}
