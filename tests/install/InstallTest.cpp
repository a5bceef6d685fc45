// The installation as a host developer meets it, copied away from the prefix it was installed
// into (the fixture install.prefix, MORVANEL_INSTALLED): what it holds, every program and
// library finding its libraries inside it, the webcam answering a live image from it, and
// hosts built against its headers and one control library making that library's control.
// The build tree's own binaries find theirs the same way, relative to themselves.
#include "common/programsettings/ProgramSettings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusedPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

// Checks an installation from the outside, mostly by running other programs: readelf and ldd for
// the library paths, curl and djpeg for the webcam's picture, and a compiler for the small hosts.
// One helper runs these tools and returns exit code and output, and the listing helpers feed the
// checks on files and search paths. The installation's root comes from the environment and is
// empty when the variable is unset; appending "/bin" to that would name the system's own folder,
// so tests that list its files assert first that it is set.
QString installed() {
    return qEnvironmentVariable("MORVANEL_INSTALLED");
}

// The exit code stays at -1 unless the program ended by itself, so a check for 0 also catches a
// program that could not start, crashed or ran out of time.
struct Ran {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs a program to its end with nothing of this process's library search path.
Ran run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    // Added after the removal above, so the caller's values win over the inherited ones, even for
    // the library path.
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ran result;
    // False after two minutes or when the program could not start; the result then keeps its -1
    // and empty output. A program still running is killed as the process object goes out of scope.
    if (!process.waitForFinished(120000)) return result;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    return result;
}

// Returns bare names without their folder, sorted so that lists can be compared as text. No
// patterns means every file, and a folder that does not exist gives an empty list.
QStringList fileNames(const QString &folder, const QStringList &patterns = {}) {
    return QDir(folder).entryList(patterns, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Joins the names into one string, so a failed comparison prints both lists in readable form.
std::string listed(const QStringList &names) {
    return names.join(QLatin1Char(' ')).toStdString();
}

bool isElf(const QString &path) {
    // The literal is split because E is a hexadecimal digit: written in one piece, "\x7fE" would
    // be read as a single escape and the E would be lost.
    return testing_support::readFile(path).startsWith("\x7f"
                                                      "ELF");
}

// The ELF files of the folders: programs, and the libraries among them.
QStringList binariesIn(const QStringList &folders) {
    // Collects full paths, and the ELF check leaves out the data files that lie beside the
    // programs, such as the help page.
    QStringList binaries;
    for (const QString &folder : folders)
        for (const QString &name : fileNames(folder))
            if (isElf(folder + QLatin1Char('/') + name))
                binaries << folder + QLatin1Char('/') + name;
    return binaries;
}

// The library search path a binary carries (RUNPATH or RPATH), entry by entry.
QStringList searchPathOf(const QString &binary) {
    // Reads the dynamic section as text: a line ending in "(RUNPATH) Library runpath:
    // [$ORIGIN/../lib]" yields "$ORIGIN/../lib". A binary without such a line yields an empty
    // list.
    const Ran dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
    static const QRegularExpression entry(QStringLiteral(R"(\((?:RUNPATH|RPATH)\)[^\[]*\[(.*)\])"));
    QStringList path;
    for (const QString &line : QString::fromUtf8(dynamic.output).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = entry.match(line);
        // Splitting keeps empty parts, so "$ORIGIN/../lib:" gives a second, empty entry, and the
        // check on the entries can refuse it.
        if (match.hasMatch()) path += match.captured(1).split(QLatin1Char(':'));
    }
    return path;
}

// Every entry names a folder relative to the binary itself: no absolute path (the checkout's
// or a prefix's) and no empty or relative entry (which the loader reads as the folder the
// program starts in).
void expectSearchPathsRelativeToThemselves(const QStringList &binaries) {
    for (const QString &binary : binaries) {
        SCOPED_TRACE(binary.toStdString());
        for (const QString &folder : searchPathOf(binary))
            EXPECT_TRUE(folder == QStringLiteral("$ORIGIN") ||
                        folder.startsWith(QStringLiteral("$ORIGIN/")))
                << "search path entry \"" << folder.toStdString() << "\"";
    }
}

TEST(BuildTree, ProgramsAndLibrariesFindTheirLibrariesRelativeToThemselves) {
    const QString build = testing_support::buildDir();
    const QStringList binaries =
        binariesIn({build + QStringLiteral("/bin"), build + QStringLiteral("/lib")});
    // An empty list would pass the next check without examining anything, so a minimum number of
    // binaries is required first.
    ASSERT_GE(binaries.size(), 10);
    expectSearchPathsRelativeToThemselves(binaries);
}

TEST(Installation, HoldsTheProgramsEveryLibraryTheStudiosFilesAndTheControlsHeaders) {
    const QString prefix = installed();
    ASSERT_FALSE(prefix.isEmpty());
    EXPECT_EQ(listed(QDir(prefix).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)),
              "bin include lib");
    // The list is exact, so a program added to the installation must be added here. Sorting is
    // case sensitive, which puts the capital P first. Six of the eight names are programs; the
    // number 6 in the library test below counts the same ones.
    EXPECT_EQ(listed(fileNames(prefix + QStringLiteral("/bin"))),
              "Pemrick codec.qn lunet modempair morvanel.html rivo2 sign-update tovin");
    // Every shared library the build makes, and nothing else: no archive of the programs' or
    // the tests' code.
    EXPECT_EQ(listed(fileNames(prefix + QStringLiteral("/lib"))),
              listed(fileNames(testing_support::buildDir() + QStringLiteral("/lib"),
                               {QStringLiteral("*.so")})));
    // The help page and the codec descriptions beside the studio, where it looks for them.
    for (const char *file : {"help/morvanel.html", "movies/codec.qn"}) {
        SCOPED_TRACE(file);
        const QString source =
            testing_support::sourceDir() + QStringLiteral("/studio/") + QLatin1String(file);
        // Only the file name is kept, so "help/morvanel.html" is looked for directly in the bin
        // folder. Comparing inside EXPECT_TRUE keeps a mismatch from printing both files whole.
        EXPECT_TRUE(testing_support::readFile(prefix + QStringLiteral("/bin/") +
                                              QFileInfo(source).fileName()) ==
                    testing_support::readFile(source));
    }
    // The headers keep their subfolders below this one, so a host needs a single include path to
    // write "engine/MorvanelVideoEngine.h", as the hosts compiled in the last test do.
    const QString headers = prefix + QStringLiteral("/include/morvanel/");
    for (const char *header : {"engine/MorvanelVideoEngine.h", "controls/update/Update.h",
                               "controls/joystick/Joystick.h", "controls/ftptransfer/FTPTransfer.h",
                               "controls/levelbar/GraphicBar.h", "platform/com/Dispatch.h",
                               "platform/com/ControlExport.h"}) {
        SCOPED_TRACE(header);
        EXPECT_TRUE(QFileInfo(headers + QLatin1String(header)).isFile());
    }
}

TEST(Installation, EveryProgramAndLibraryFindsItsLibrariesInTheInstallationItself) {
    ASSERT_FALSE(installed().isEmpty());
    // Made canonical because the paths ldd prints are made canonical too before they are compared;
    // a path such as bin/../lib/x.so would otherwise differ from lib/x.so.
    const QString lib = QFileInfo(installed() + QStringLiteral("/lib")).canonicalFilePath();
    const QStringList libraries = fileNames(lib);
    const QSet<QString> ours(libraries.begin(), libraries.end());
    const QStringList binaries =
        binariesIn({installed() + QStringLiteral("/bin"), installed() + QStringLiteral("/lib")});
    // Six programs plus each file in the lib folder: the sum only comes out when every one of
    // those files is an ELF binary.
    ASSERT_EQ(binaries.size(), 6 + ours.size());
    expectSearchPathsRelativeToThemselves(binaries);
    // Takes the name before the arrow and the text after it, up to the load address or the end of
    // the line. "x.so => /p/lib/x.so (0x7f00)" gives "/p/lib/x.so", and "x.so => not found" gives
    // "not found". Lines without an arrow, such as the loader's own, don't match and are skipped.
    static const QRegularExpression dependency(QStringLiteral(R"(^\s*(\S+) => (.*?)( \(0x|$))"));
    for (const QString &binary : binaries) {
        SCOPED_TRACE(binary.toStdString());
        const Ran listed = run(QStringLiteral("ldd"), {binary});
        ASSERT_EQ(listed.exitCode, 0) << listed.errors.toStdString();
        for (const QString &line : QString::fromUtf8(listed.output).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = dependency.match(line);
            if (!match.hasMatch()) continue;
            const QString name = match.captured(1);
            const QString found = match.captured(2);
            EXPECT_NE(found, QStringLiteral("not found")) << name.toStdString();
            // Libraries from the system only have to be found; one that the installation holds
            // itself must also come from its own lib folder, not from another copy on the machine.
            if (ours.contains(name)) {
                EXPECT_EQ(QFileInfo(found).canonicalFilePath(), lib + QLatin1Char('/') + name);
            }
        }
    }
}

TEST(Installation, WebcamStartedInAFreshFolderAnswersALiveImage) {
    TempFolder folder;
    const QString config = folder.file(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config));
    // Set in this process as well because the settings below are written from here; the webcam
    // gets the same folder through its own environment and so reads them. They must be written
    // before it starts.
    qputenv("MORVANEL_CONFIG_HOME", config.toUtf8());
    const quint16 port = testing_support::unusedPort();
    const QString webcam = QStringLiteral("VELSTRO");
    programsettings::WriteSetting(webcam, QStringLiteral("FT"), QStringLiteral("FIRSTTIME"),
                                  QStringLiteral("NO"));
    programsettings::WriteSetting(webcam, QStringLiteral("WWW"), QStringLiteral("Port"),
                                  QString::number(port));
    const QString work = folder.file(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("MORVANEL_CAPTURE_DRIVERS"), QStringLiteral("testcard"));
    QProcess tovin;
    tovin.setProcessEnvironment(environment);
    // The program starts in an empty folder, so it can't lean on files that happen to lie in the
    // folder the tests run from.
    tovin.setWorkingDirectory(work);
    tovin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tovin.start(installed() + QStringLiteral("/bin/tovin"));
    ASSERT_TRUE(tovin.waitForStarted(10000));

    const QString url = QStringLiteral("http://127.0.0.1:%1/zvh_execute$webcam").arg(port);
    const QString picture = folder.file(QStringLiteral("live.jpg"));
    QImage live;
    testing_support::waitUntil(
        [&] {
            // Ends the wait at once when the webcam has stopped; the assertion after the wait then
            // reports that, instead of a missing picture.
            if (tovin.state() == QProcess::NotRunning) return true;
            const Ran fetched = run(QStringLiteral("curl"),
                                    {QStringLiteral("-sf"), QStringLiteral("-m"),
                                     QStringLiteral("5"), QStringLiteral("-o"), picture, url});
            // With -f curl also fails on an HTTP error status, so a server that is not up yet or
            // answers with an error just leads to another try. A picture counts only once djpeg
            // has decoded it.
            if (fetched.exitCode != 0) return false;
            const Ran decoded = run(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), picture});
            live = QImage::fromData(decoded.output, "PPM");
            return !live.isNull();
        },
        60000);
    ASSERT_EQ(tovin.state(), QProcess::Running) << "the installed webcam ended";
    EXPECT_FALSE(live.isNull()) << "no live image at " << url.toStdString();
    ::kill(static_cast<pid_t>(tovin.processId()), SIGTERM);
    // After SIGTERM the program has 30 seconds to end. Dying from the signal itself would count as
    // a crash exit, so the two checks below require it to handle the signal and return 0.
    ASSERT_TRUE(tovin.waitForFinished(30000));
    EXPECT_EQ(tovin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tovin.exitCode(), 0);
}

TEST(Installation, HostsBuiltAgainstItsHeadersAndOneLibraryMakeItsControl) {
    // Splitting on white space and dropping empty parts matters because the output ends in a
    // newline, which would otherwise become an empty argument to the compiler. If pkg-config
    // fails, the list is empty and the assertion stops the test.
    const QStringList qt =
        QString::fromUtf8(
            run(QStringLiteral("pkg-config"), {QStringLiteral("--cflags"), QStringLiteral("--libs"),
                                               QStringLiteral("Qt6Widgets")})
                .output)
            .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_FALSE(qt.isEmpty());
    const QString prefix = installed();
    struct Row {
        const char *library;
        QStringList arguments;
        const char *output; // a pattern for the whole line the host prints
        QStringList alsoLinked = {};
    };
    // Each row names a library, the arguments for its host and a pattern for its output. In the
    // engine's row \1 repeats the first size, so "VFW 320x240 still 320x240" matches while a still
    // of 454x340 would not, and the leading [1-9] refuses a size of zero.
    const Row rows[] = {
        // The bar at half width: red on the left, the green background on the right.
        {"Grulla", {}, "ff0000 00ff00"},
        {"Fenmora",
         {QString::number(testing_support::unusedPort())},
         "Connecting ConnectionFailed"},
        // The still the engine hands over is read from the frame slot, as large as the video.
        {"Halvane",
         {},
         "VFW ([1-9][0-9]*x[1-9][0-9]*) still \\1",
         {QStringLiteral("-lplatform_clipboard")}},
        {"Tindle", {}, "Joystick"},
        {"Sorbeck", {}, "Update"},
    };
    TempFolder folder;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("MORVANEL_CAPTURE_DRIVERS"), QStringLiteral("testcard"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.library);
        const QString library = QString::fromLatin1(row.library);
        const QString host = folder.file(library + QStringLiteral("Host"));
        // The source file stands before the libraries because a linker may drop a library that
        // nothing before it has asked for.
        QStringList compile = {QStringLiteral("-std=c++20"),
                               QStringLiteral("-fPIC"),
                               QStringLiteral(MORVANEL_HOSTS_DIR "/") + library +
                                   QStringLiteral("Host.cpp"),
                               QStringLiteral("-I") + prefix + QStringLiteral("/include/morvanel"),
                               QStringLiteral("-L") + prefix + QStringLiteral("/lib"),
                               QStringLiteral("-l") + library};
        compile += row.alsoLinked;
        // The host carries the lib folder as its own search path; it is started without
        // LD_LIBRARY_PATH and would not find the control library otherwise.
        compile += {QStringLiteral("-Wl,-rpath,") + prefix + QStringLiteral("/lib"),
                    QStringLiteral("-o"), host};
        compile +=
            QString::fromLatin1(MORVANEL_HOST_FLAGS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        compile += qt;
        const Ran built = run(QStringLiteral(MORVANEL_HOST_COMPILER), compile);
        ASSERT_EQ(built.exitCode, 0) << built.errors.toStdString();
        const Ran ran = run(host, row.arguments, environment);
        EXPECT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
        // Anchored at the start and closed by a newline, so extra words on the line or output
        // before it fail the match.
        const QRegularExpression expected(QStringLiteral("^%1\n$").arg(QLatin1String(row.output)));
        EXPECT_TRUE(expected.match(QString::fromUtf8(ran.output)).hasMatch())
            << ran.output.toStdString();
    }
}

} // namespace
