/*
 * Runs the studio's start as a fixed sequence of small steps that fill the shared Globals, and
 * answers questions about the command line, the help file and numeric settings. Most steps run
 * inside basic::resumeNext, so a failure in one doesn't keep the next from running. The order
 * matters: the program folder must be fixed before the help file's path and the install record are
 * made from it.
 */
#include "studio/Main.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/shell/Folders.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/window/Master.h"
#include "studio/window/Splash.h"

#include <QDir>

namespace studio {
namespace {

// The static inside the function is built on first use, so the text can be set or read at any
// point of the start.
QString &commandLineSlot() {
    static QString commandLine;
    return commandLine;
}

QString &helpFileSlot() {
    static QString helpFile;
    return helpFile;
}

// Reading and converting share the try block, so text that is no number and a number too large for
// the field both end at the default. With a 16-bit field, a stored 40000 doesn't fit and the
// default is taken. The default itself is converted outside the try, so an error there reaches the
// caller.
template <typename Int, typename Convert>
Int numericSetting(const SettingKey &setting, Convert convert) {
    try {
        return convert(basic::numericValue(readSetting(setting)));
    } catch (const basic::RuntimeError &) {
        return convert(basic::numericValue(setting.defaultValue));
    }
}

} // namespace

void setCommandLine(const QString &commandLine) {
    commandLineSlot() = commandLine;
}
QString CommandLine() {
    return commandLineSlot();
}
QString HelpFile() {
    return helpFileSlot();
}
QString FindHelpFile() {
    return FindShippedFile(helpFileSlot());
}
QString FindShippedFile(const QString &startFolderCopy) {
    if (startFolderCopy.isEmpty()) return {};
    // The start folder's copy first; a build or an installation keeps one beside the program.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                  QFileInfo(startFolderCopy).fileName();
    // Only a regular file counts, so a folder of that name is passed over.
    for (const QString &candidate : {startFolderCopy, besideProgram})
        if (QFileInfo(candidate).isFile()) return candidate;
    return {};
}

// "/home/user" becomes "/home/user/", while the root "/" stays as it is; file names can then be
// appended directly.
QString AppFolderOf(const QString &currentDirectory) {
    return currentDirectory.endsWith(QLatin1Char('/')) ? currentDirectory
                                                       : currentDirectory + QLatin1Char('/');
}

std::int16_t MotionSensitivitySetting() {
    return numericSetting<std::int16_t>(StudioSettings::MotionSensitivity, basic::toInt16);
}

std::int32_t JpegQualitySetting() {
    return numericSetting<std::int32_t>(StudioSettings::JpegCompression, basic::toInt32);
}

// The help file's path is built from the folder set one step earlier, so these two can't change
// places.
void FixProgramFolder(const QString &currentDirectory) {
    basic::resumeNext([&] { Globals.AppFolder = AppFolderOf(currentDirectory); });
    basic::resumeNext([] { helpFileSlot() = Globals.AppFolder + QStringLiteral("morvanel.html"); });
}

void SetStartDefaults() {
    Globals.PreviewFrameRate = 10;
    Globals.AutostartHours = 0;
    Globals.AutostartMinutes = 0;
    Globals.AutostartSeconds = 10;
    Globals.CaptureFileName = shell::nativePath(QStringLiteral("c:\\morvanel.avi"));
}

void ReadSettingsBeforeSplash() {
    basic::resumeNext([] { Globals.MotionSensitivity = MotionSensitivitySetting(); });
}

void ShowSplash() {
    basic::resumeNext([] { Splash::instance().exec(); });
}

// One resumeNext for each setting: an unreadable one leaves its own field as it was and the others
// are still read.
void ReadSettingsAfterSplash() {
    basic::resumeNext([] { Globals.PopUpViewer = readSetting(StudioSettings::PopUpViewer); });
    basic::resumeNext([] { Globals.AutoPlay = readSetting(StudioSettings::AutoPlay); });
    basic::resumeNext([] { Globals.EventSounds = readSetting(StudioSettings::EventSounds); });
    basic::resumeNext([] { Globals.JpegQuality = JpegQualitySetting(); });
}

void EndSession() {
    // With no main window loaded there is nothing to ask and the program quits at once. Otherwise
    // it quits only if the window agreed to unload; a refusal leaves the studio running.
    if (!Master::loaded() || Master::instance().unloadBy(CloseMode::SessionEnd))
        QCoreApplication::quit();
}

void ShowMainWindow() {
    basic::resumeNext([] { Master::instance().show(); });
}

void Main() {
    // Past a file-size limit a write fails with its error, which the recorder and the stores
    // handle as they do a full disk, instead of the signal ending the studio.
    std::signal(SIGXFSZ, SIG_IGN);
    FixProgramFolder(QDir::currentPath());
    SetStartDefaults();
    ReadSettingsBeforeSplash();
    ShowSplash();
    // Needs the folder from FixProgramFolder, and runs only after the splash window has closed,
    // because ShowSplash blocks until then.
    writeInstallRecord(Globals.AppFolder, programVersion());
    ReadSettingsAfterSplash();
    ShowMainWindow();
}

} // namespace studio
