// The studio ended by a termination request wherever it waits: its splash, its File menu,
// the modal Preferences dialog, a message box (the one that says the system information
// program cannot be started). Its windows are on a private X display and are opened through
// it, as a user would.
#include "platform/settings/SettingsStore.h"
#include "platform/shell/SystemInformation.h"
#include "tests/platform/screen/ProgramOnDisplay.h"
#include "tests/platform/screen/XdoTool.h"
#include "tests/support/TestSupport.h"

#include <QPoint>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

TEST(StudioEnd, TerminationEndsTheStudioWhereverItWaits) {
    XvfbDisplay desktop(1024, 768);
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    // Points of the main window: the menu bar's "File", then items of the menu it opens.
    const QPoint fileMenu(20, 8);
    const QPoint preferencesItem(69, 165);
    const QPoint systemInformationItem(98, 187);
    struct Row {
        const char *name;
        std::vector<QPoint> clicks; // each opens one more window
    };
    const Row rows[] = {
        {"the splash", {}},
        {"the File menu", {fileMenu}},
        {"the Preferences dialog", {fileMenu, preferencesItem}},
        {"a message box", {fileMenu, systemInformationItem}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProgramOnDisplay studio(testing_support::programPath(QStringLiteral("rivo2")),
                                desktop.name());
        qputenv("MORVANEL_CONFIG_HOME", studio.configFolder().toUtf8());
        settings::saveSetting(shell::SystemInformationApp, shell::SystemInformationSection,
                              shell::SystemInformationKey,
                              studio.folder() + QStringLiteral("/no-such-program"));
        studio.start();
        const QString splash = studio.waitForWindows(1);
        ASSERT_FALSE(splash.isEmpty());
        if (!row.clicks.empty()) {
            const QString master = studio.waitForAnotherWindow({splash});
            ASSERT_FALSE(master.isEmpty());
            QStringList shown = {splash, master};
            for (const QPoint &at : row.clicks) {
                ASSERT_TRUE(xdo::clickAt(desktop.name(), master, at.x(), at.y()));
                const QString opened = studio.waitForAnotherWindow(shown);
                ASSERT_FALSE(opened.isEmpty());
                shown << opened;
            }
        }
        EXPECT_EQ(studio.endBy(SIGTERM), 0);
    }
}
