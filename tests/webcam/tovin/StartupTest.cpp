// The webcam started as users start it: the "/BOOT" rule, one instance per user (a lock left
// by a crashed one is taken over, a clean end leaves none), and the window's place kept when
// it is asked to end.
#include "common/programsettings/ProgramSettings.h"
#include "tests/support/UnusedPort.h"
#include "tests/webcam/tovin/TovinFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tovin_tests;
using testing_support::waitUntil;

namespace {

// Starts the webcam on its own port; true once it listens there.
bool startListening(TovinProcess &webcam, quint16 port, const QStringList &arguments = {}) {
    webcam.useItsSettings();
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
    webcam.start(arguments);
    return waitUntil([&] {
               return listensOn(port) || webcam.process().state() == QProcess::NotRunning;
           }) &&
           listensOn(port);
}

} // namespace

TEST(TovinStart, BootStartFollowsTheWindowsStartSwitch) {
    struct Row {
        const char *arguments;
        const char *windowsStart; // nullptr: the key is missing
        bool starts;
    };
    const Row rows[] = {
        {"/BOOT", nullptr, false}, {"/BOOT", "0", false},    {"/BOOT", "abc", false},
        {"/BOOT", " 1", true},     {"/boot", nullptr, true}, {"/BOOT x", " 0", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.arguments) + " / " +
                     (row.windowsStart ? row.windowsStart : "missing"));
        TovinProcess webcam;
        if (row.windowsStart)
            writeSetting(QStringLiteral("PREF"), QStringLiteral("WINDOWSSTART"),
                         QString::fromLatin1(row.windowsStart));
        const quint16 port = testing_support::unusedPort();
        const QStringList arguments = QString::fromLatin1(row.arguments).split(QLatin1Char(' '));
        if (row.starts) {
            EXPECT_TRUE(startListening(webcam, port, arguments));
            EXPECT_EQ(webcam.terminate(), 0);
        } else {
            webcam.useItsSettings();
            writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
            webcam.start(arguments);
            EXPECT_EQ(webcam.waitForEnd(), 0);
            // Ended before its window: nothing of the window was saved.
            webcam.useItsSettings();
            EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH")),
                      QStringLiteral("<missing>"));
        }
    }
}

TEST(TovinStart, OneInstancePerUserAndACrashedOnesLockIsTakenOver) {
    TovinProcess first;
    const quint16 port = testing_support::unusedPort();
    ASSERT_TRUE(startListening(first, port));

    // A second start with the same settings store ends at once and leaves the first running.
    TovinProcess second;
    QProcessEnvironment environment = second.process().processEnvironment();
    environment.insert(QStringLiteral("MORVANEL_CONFIG_HOME"), first.configFolder());
    second.process().setProcessEnvironment(environment);
    second.start();
    EXPECT_EQ(second.waitForEnd(), 0);
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_TRUE(listensOn(port));

    // Killed, the first leaves its lock behind; the next start takes it over.
    first.kill();
    EXPECT_TRUE(QFile::exists(first.configFolder() + QStringLiteral("/tovin.lock")));
    EXPECT_TRUE(startListening(first, port));
    EXPECT_EQ(first.terminate(), 0);
}

TEST(TovinStart, ACleanEndRemovesItsLock) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TovinProcess webcam;
        const QString lock = webcam.configFolder() + QStringLiteral("/tovin.lock");
        ASSERT_TRUE(startListening(webcam, testing_support::unusedPort()));
        EXPECT_TRUE(QFile::exists(lock));
        EXPECT_EQ(webcam.terminate(signal), 0);
        EXPECT_TRUE(webcam.endedNormally());
        EXPECT_FALSE(QFile::exists(lock));
    }
}

TEST(TovinStart, EndingSavesTheWindowsPlaceInTwips) {
    TovinProcess webcam;
    webcam.useItsSettings();
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH"), QStringLiteral(" 6000"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("HEIGHT"), QStringLiteral(" 4500"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("TOP"), QStringLiteral(" 1500"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("LEFT"), QStringLiteral(" 3000"));
    ASSERT_TRUE(startListening(webcam, testing_support::unusedPort()));
    EXPECT_EQ(webcam.terminate(), 0);
    webcam.useItsSettings();
    EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH")),
              QStringLiteral(" 6000"));
    EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("HEIGHT")),
              QStringLiteral(" 4500"));
    EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("TOP")), QStringLiteral(" 1500"));
    EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("LEFT")), QStringLiteral(" 3000"));
    // The test card offers no overlay.
    EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY")), QStringLiteral("NO"));
    // The device that connected is the device of the next start.
    webcam.useItsSettings();
    const auto device = [](const char *key) {
        return programsettings::ReadSetting(QStringLiteral("Velstro"), QStringLiteral("Device"),
                                            QLatin1String(key), QString());
    };
    EXPECT_EQ(device("System") + QLatin1Char('/') + device("ID"), QStringLiteral("VFW/0"));
}
