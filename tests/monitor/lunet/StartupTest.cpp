// The baby monitor started as users start it: the "/BOOT" rule, one instance per user (a lock
// left by a killed one is taken over), and the window's place and display mode kept across a
// restart.
#include "tests/monitor/lunet/LunetFixture.h"

#include <gtest/gtest.h>

using namespace lunet_tests;

// Ended and running starts both exit with 0, so the exit code cannot tell them apart. The saved
// WIDTH does: it must exist exactly when the row says that the program starts.
TEST(LunetStart, BootStartFollowsTheWindowsStartSwitch) {
    struct Row {
        const char *arguments;
        const char *windowsStart; // nullptr: the key is missing
        bool starts;
    };
    // With "/BOOT" only " 1" lets the program start; "0", "abc" and a missing key all end it. The
    // switch is matched by case: "/boot" starts even with "0" stored, as does a start with no
    // argument.
    const Row rows[] = {
        {"/BOOT", nullptr, false}, {"/BOOT", "0", false}, {"/BOOT", "abc", false},
        {"/BOOT", " 1", true},     {"/boot", "0", true},  {"", nullptr, true},
    };
    for (const Row &row : rows) {
        // The null check is needed because adding a null pointer to a std::string is undefined.
        SCOPED_TRACE(std::string(row.arguments) + " / " +
                     (row.windowsStart ? row.windowsStart : "missing"));
        LunetProcess lunet;
        // A null leaves the key unwritten, which keeps "missing" a separate case from a stored
        // "0".
        if (row.windowsStart)
            writeSetting(QStringLiteral("PREF"), QStringLiteral("WINDOWSSTART"),
                         QString::fromLatin1(row.windowsStart));
        const QString arguments = QString::fromLatin1(row.arguments);
        // An empty text must become an empty list; a list holding it would pass one empty
        // argument.
        lunet.start(arguments.isEmpty() ? QStringList() : QStringList{arguments});
        if (row.starts) {
            ASSERT_TRUE(lunet.running());
            EXPECT_EQ(lunet.terminate(), 0);
        } else {
            EXPECT_EQ(lunet.waitForEnd(), 0);
        }
        // A window that was there saves its place when it ends; an ended start saved nothing.
        lunet.useItsSettings();
        EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH")) !=
                      QStringLiteral("<missing>"),
                  row.starts);
    }
}

TEST(LunetStart, OneInstancePerUserAndAKilledOnesLockIsTakenOver) {
    LunetProcess first;
    first.start();
    ASSERT_TRUE(first.running());

    LunetProcess second;
    // Sharing comes before the start, so that the second process meets the first one's lock.
    second.shareSettingsWith(first);
    second.start();
    // The second instance ends by itself with 0, not with an error, and the first must still be
    // running afterwards.
    EXPECT_EQ(second.waitForEnd(), 0);
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // A killed process gets no chance to clean up, so the next start has to get past the lock left
    // behind.
    first.kill();
    first.start();
    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.terminate(), 0);
}

TEST(LunetStart, PlaceAndDisplayModeAreKeptAcrossARestart) {
    LunetProcess lunet;
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH"), QStringLiteral(" 6000"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("HEIGHT"), QStringLiteral(" 5250"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("TOP"), QStringLiteral(" 1500"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("LEFT"), QStringLiteral(" 3000"));
    writeSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY"), QStringLiteral("YES"));
    // The first run starts from the values written above, the second from whatever the first left
    // at its end. A window that moved or grew a little at each restart would fail here.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        lunet.start();
        ASSERT_TRUE(lunet.running());
        EXPECT_EQ(lunet.terminate(), 0);
        lunet.useItsSettings();
        // Read only after the process has ended, because the window saves its place at that point.
        EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH")),
                  QStringLiteral(" 6000"));
        EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("HEIGHT")),
                  QStringLiteral(" 5250"));
        EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("TOP")),
                  QStringLiteral(" 1500"));
        EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("LEFT")),
                  QStringLiteral(" 3000"));
        EXPECT_EQ(readSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY")),
                  QStringLiteral("YES"));
    }
}
