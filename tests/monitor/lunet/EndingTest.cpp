// The baby monitor ended by a termination request wherever its start waits on a fresh
// settings store: its splash, the first-run box, the settings dialog the box leads to. Its
// windows are on a private X display; the box is answered through it, as a user would.
#include "tests/monitor/lunet/LunetFixture.h"
#include "tests/platform/screen/ProgramOnDisplay.h"
#include "tests/platform/screen/XdoTool.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>

TEST(LunetEnd, TerminationEndsTheStartWhereverItWaits) {
    XvfbDisplay desktop(1024, 768);
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    enum class Stage { Splash, FirstRunBox, SettingsDialog };
    struct Row {
        const char *name;
        Stage stage;
        int signal;
    };
    const Row rows[] = {
        {"SIGTERM during the splash", Stage::Splash, SIGTERM},
        {"SIGTERM during the first-run box", Stage::FirstRunBox, SIGTERM},
        {"SIGINT during the first-run box", Stage::FirstRunBox, SIGINT},
        {"SIGTERM during the settings dialog", Stage::SettingsDialog, SIGTERM},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramOnDisplay lunet(testing_support::programPath(QStringLiteral("lunet")),
                               desktop.name());
        lunet.start();
        const QString splash = lunet.waitForWindows(1);
        ASSERT_FALSE(splash.isEmpty());
        if (row.stage != Stage::Splash) {
            // The main window, then the first-run box over it.
            const QStringList shown = lunet.waitForOtherWindows({splash}, 2);
            ASSERT_EQ(shown.size(), 2);
            const QString master = shown.front();
            const QString box = shown.back();
            if (row.stage == Stage::SettingsDialog) {
                ASSERT_TRUE(xdo::pressKey(desktop.name(), box, QStringLiteral("Return")));
                ASSERT_FALSE(lunet.waitForAnotherWindow({splash, master, box}).isEmpty());
            }
        }
        EXPECT_EQ(lunet.endBy(row.signal), 0);
    }
}
