/*
 * Checks the helpers that stand between the program and the desktop: path mapping, special
 * folders, free space, starting other programs, sounds, the folder dialog and termination signals.
 * Nothing real is opened or played. Small shell scripts take the place of the opener and the
 * player and write down what they were given, and the folder dialog gets its answer from a queue
 * filled beforehand. Programs run in the background, so the tests wait for the recorded file to
 * appear before reading it.
 */
#include "platform/settings/SettingsStore.h"
#include "platform/shell/DiskSpace.h"
#include "platform/shell/FolderChooser.h"
#include "platform/shell/Folders.h"
#include "platform/shell/Programs.h"
#include "platform/shell/Sound.h"
#include "platform/shell/Termination.h"
#include "platform/ui/DialogSeam.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace shell;
using testing_support::readFile;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8()); }

    // A program that writes its arguments, one a line, to a file: stands in for the
    // desktop's opener or player, so the test sees exactly what it was given.
    QString recordingProgram(const QString &name) {
        const QString script = folder.file(name);
        // The arguments go to a temporary file that is then renamed, so once the .args file exists
        // it is complete. The parent's process number is written before that, so it can be read by
        // then as well. "$@" in quotes keeps an argument with blanks on one line.
        testing_support::writeFile(
            script,
            QStringLiteral("#!/bin/sh\necho $PPID > '%2'\nprintf '%s\\n' \"$@\" > '%1.tmp'\n"
                           "mv '%1.tmp' '%1'\n")
                .arg(recordedArguments(name), recordedParent(name))
                .toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }
    QString recordedArguments(const QString &name) const { return folder.file(name + ".args"); }
    // The process that started the program, which runs on after it when it is a shell.
    QString recordedParent(const QString &name) const { return folder.file(name + ".parent"); }
    // Looks up the name of the recorded parent process in /proc. Once that process has ended, its
    // entry is gone and the answer becomes false, which is what the opener test waits for.
    bool startedByARunningShell(const QString &name) const {
        const QByteArray parent = readFile(recordedParent(name)).trimmed();
        const QByteArray command =
            readFile(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(parent))).trimmed();
        return command == "sh" || command == "dash" || command == "bash";
    }

    testing_support::TempFolder folder;
};

TEST_F(ShellTest, WindowsPathsMapUnderTheHomeFolder) {
    const QString home = QDir::homePath();
    struct Row {
        QString windows;
        QString native;
    };
    // The drive letter is dropped, whichever it is, and the rest is placed under the home folder.
    // Paths without a drive keep their place and have their backslashes turned into slashes.
    const Row rows[] = {
        {"c:\\morvanel.avi", home + "/morvanel.avi"},
        {"C:\\capture.avi", home + "/capture.avi"},
        {"D:\\Video\\a.avi", home + "/Video/a.avi"},
        {"c:\\", home + "/"},
        {"C:", home + "/"},
        {"/already/native.avi", "/already/native.avi"},
        {"relative\\name.bmp", "relative/name.bmp"},
        {"", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.windows.toStdString());
        EXPECT_EQ(nativePath(r.windows), r.native);
    }
}

TEST_F(ShellTest, SpecialFoldersFollowTheEnvironment) {
    qputenv("XDG_DATA_HOME", folder.file("data").toUtf8());
    EXPECT_EQ(windowsFolder(), folder.file("data/morvanel"));
    // Asking for the folder also creates it, since nothing else in this test does.
    EXPECT_TRUE(QDir(folder.file("data/morvanel")).exists());
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(windowsFolder(), QDir::homePath() + "/.local/share/morvanel");

    qputenv("TMPDIR", "/var/tmp");
    EXPECT_EQ(tempFolder(), "/var/tmp");
    qunsetenv("TMPDIR");
    EXPECT_EQ(tempFolder(), "/tmp");
}

TEST_F(ShellTest, FreeBytesOfTheFileSystemHoldingAPath) {
    const auto ofFolder = freeBytes(folder.path());
    ASSERT_TRUE(ofFolder.has_value());
    EXPECT_GT(*ofFolder, 0);
    // A file not written yet is measured on the folder that will hold it.
    EXPECT_TRUE(freeBytes(folder.file("not/yet/there.avi")).has_value());
    EXPECT_TRUE(freeBytes("C:\\").has_value());
    // An empty path names no file system, so there is no number at all, which differs from a
    // result of zero bytes.
    EXPECT_FALSE(freeBytes("").has_value());
}

TEST_F(ShellTest, DocumentsOpenWithTheOpenerAndTheirNameAsOneArgument) {
    settings::saveSetting("MORVANEL", "Shell", "Opener", recordingProgram("opener"));
    // Quotes, blanks and shell syntax reach the opener untouched and run nothing.
    const QString target = folder.file("pwned") + "; touch " + folder.file("pwned") + " $(touch " +
                           folder.file("substituted") + ") 'q' \"d\"";
    ASSERT_TRUE(openDocument(target));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordedArguments("opener")), 10000);
    EXPECT_EQ(readFile(recordedArguments("opener")), (target + "\n").toUtf8());
    // A command chained after the opener runs once the opener is done: when a shell started
    // it, wait for that shell to finish before looking.
    QTRY_VERIFY_WITH_TIMEOUT(!startedByARunningShell("opener"), 10000);
    EXPECT_FALSE(QFile::exists(folder.file("pwned")));
    EXPECT_FALSE(QFile::exists(folder.file("substituted")));

    EXPECT_FALSE(openDocument(""));
    // A missing opener has to be reported by the return value, as a background start gives no
    // later sign of failure.
    settings::saveSetting("MORVANEL", "Shell", "Opener", "no-such-opener-program");
    EXPECT_FALSE(openDocument("https://example.org/"));
}

TEST_F(ShellTest, CommandsSplitByQuotingRulesAndMissingProgramsFail) {
    const QString program = recordingProgram("tool");
    // The quotes group words and are then removed: the program's path stays whole, and "two words"
    // arrives as one argument, so two lines are recorded.
    ASSERT_TRUE(startCommand("\"" + program + "\" --flag \"two words\""));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordedArguments("tool")), 10000);
    EXPECT_EQ(readFile(recordedArguments("tool")), "--flag\ntwo words\n");

    EXPECT_FALSE(startCommand(""));
    EXPECT_FALSE(startCommand("   "));
    // One bare name and one full path, as the two are looked up differently.
    EXPECT_FALSE(startProgram("no-such-program-here"));
    EXPECT_FALSE(startProgram(folder.file("missing/tool")));
}

TEST_F(ShellTest, SoundsPlayThroughThePlayerOrBeepWhenMissing) {
    settings::saveSetting("MORVANEL", "Sound", "Player", recordingProgram("player"));
    // The player is configured but the sound file does not exist yet, so the result is a beep.
    // Once the file is written, the same call plays it.
    EXPECT_EQ(playSound(folder.file("camera.wav")), SoundResult::Beeped);
    testing_support::writeFile(folder.file("camera.wav"), "RIFF");
    EXPECT_EQ(playSound(folder.file("camera.wav")), SoundResult::Played);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordedArguments("player")), 10000);
    EXPECT_EQ(readFile(recordedArguments("player")), (folder.file("camera.wav") + "\n").toUtf8());
}

TEST_F(ShellTest, FolderChooserTakesTheSeamsAnswerOrNothingOnCancel) {
    // The queue of answers is shared by the whole process, so it is emptied before and after; a
    // leftover answer would be taken by the next dialog.
    ui::DialogSeam::clear();
    ui::DialogSeam::push(QString("/home/user/Pictures"));
    EXPECT_EQ(chooseFolder(nullptr, "Choose the path"), "/home/user/Pictures");
    EXPECT_EQ(ui::DialogSeam::lastShown()->title, "Choose the path");
    ui::DialogSeam::pushCancel();
    // A cancelled dialog gives an empty string, the value callers must treat as no choice.
    EXPECT_EQ(chooseFolder(nullptr, "Choose the path"), "");
    ui::DialogSeam::clear();
}

TEST_F(ShellTest, TerminationSignalsReachTheHandlerOnTheGuiThread) {
    int requests = 0;
    onTerminationRequest([&] { ++requests; });
    ::raise(SIGTERM);
    // The count is awaited instead of checked at once, because the handler runs from the event
    // loop and not inside raise(). The macro keeps events running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(requests, 1, 10000);
    ::raise(SIGHUP);
    QTRY_COMPARE_WITH_TIMEOUT(requests, 2, 10000);
    // The first handler refers to a local variable of this test, so it is replaced before that
    // variable goes out of scope.
    onTerminationRequest([] {});
}
