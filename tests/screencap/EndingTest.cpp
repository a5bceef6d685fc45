// The screen capture utility ended by a termination request wherever it waits: its splash,
// its menu, the compressor dialog a recording's start opens. Its windows are on a private X
// display and are opened through it, as a user would.
#include "tests/platform/screen/ProgramOnDisplay.h"
#include "tests/platform/screen/XdoTool.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <gtest/gtest.h>

TEST(PemrickEnd, TerminationEndsTheProgramWhereverItWaits) {
    XvfbDisplay desktop(1024, 768);
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    enum class Stage { Splash, Menu, CompressorDialog };
    struct Row {
        const char *name;
        Stage stage;
    };
    const Row rows[] = {
        {"the splash", Stage::Splash},
        {"the menu", Stage::Menu},
        {"the compressor dialog", Stage::CompressorDialog},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramOnDisplay pemrick(testing_support::programPath(QStringLiteral("Pemrick")),
                                 desktop.name());
        pemrick.start();
        const QString splash = pemrick.waitForWindows(1);
        ASSERT_FALSE(splash.isEmpty());
        if (row.stage != Stage::Splash) {
            const QString setup = pemrick.waitForAnotherWindow({splash});
            ASSERT_FALSE(setup.isEmpty());
            // The menu bar's only menu.
            ASSERT_TRUE(xdo::clickAt(desktop.name(), setup, 20, 10));
            const QString menu = pemrick.waitForAnotherWindow({splash, setup});
            ASSERT_FALSE(menu.isEmpty());
            if (row.stage == Stage::CompressorDialog) {
                // Its first item, "Record".
                ASSERT_TRUE(xdo::run(desktop.name(), {"key", "Down", "Return"}));
                ASSERT_FALSE(pemrick.waitForAnotherWindow({splash, setup, menu}).isEmpty());
            }
        }
        EXPECT_EQ(pemrick.endBy(SIGTERM), 0);
    }
}
