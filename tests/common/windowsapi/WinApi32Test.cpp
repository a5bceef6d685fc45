/*
 * Tests a set of helpers that keep Windows-style calls working on this platform: time and bit
 * conversions, registry lookups answered from settings, window procedure hooks, and shell, folder
 * and disk queries. The conversions are pure and run from tables. The rest depend on state shared
 * by the whole process, such as environment variables, the settings store, the dialog queue and
 * the kept window procedure, so those tests set it up before the call.
 */
#include "common/windowsapi/WinApi32.h"
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MousePointer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace windowsapi;

TEST(TimeHelpers, SplitAndJoinSeconds) {
    struct Split {
        std::int32_t seconds, hours, minutes, secs;
    };
    // The three parts belong together: 2147483647 is 596523 * 3600 with 847 left over, which is 14
    // minutes and 7 seconds.
    const Split splits[] = {
        {0, 0, 0, 0},      {61, 0, 1, 1},       {3660, 1, 1, 0},
        {7199, 1, 59, 59}, {86399, 23, 59, 59}, {2147483647, 596523, 14, 7},
    };
    for (const auto &r : splits) {
        SCOPED_TRACE(r.seconds);
        EXPECT_EQ(SecondsToHours(r.seconds), r.hours);
        EXPECT_EQ(SecondsToMinutes(r.seconds), r.minutes);
        EXPECT_EQ(SecondsToSeconds(r.seconds), r.secs);
    }

    struct Join {
        std::int32_t h, m, s;
        std::optional<std::int32_t> total; // nothing: overflow
    };
    // Hours and minutes below zero count as 0, and this comes before the range check: -700000
    // hours gives 0 where 700000 hours throws. The limit is exact, as 596523:14:7 is the largest
    // 32-bit value and one second more overflows.
    const Join joins[] = {
        {1, 1, 0, 3660},
        {-1, 2, 3, 123}, // a negative hour term counts as 0
        {0, 0, -5, -5},  // the seconds term is added unchanged
        {0, -3, 10, 10},
        {596523, 14, 7, 2147483647},
        {596523, 14, 8, std::nullopt},  // the sum leaves 32 bits
        {0, 35791395, 0, std::nullopt}, // the minute product leaves 32 bits
        {-700000, 0, 1, 1},             // a negative hour product beyond range counts as 0
        {700000, 0, 0, std::nullopt},
    };
    for (const auto &r : joins) {
        SCOPED_TRACE(testing::Message() << r.h << ":" << r.m << ":" << r.s);
        if (r.total)
            EXPECT_EQ(HmsToSeconds(r.h, r.m, r.s), *r.total);
        else
            EXPECT_THROW(HmsToSeconds(r.h, r.m, r.s), basic::RuntimeError);
    }
}

TEST(BitStrings, DigitsAndBytesBothWays) {
    EXPECT_EQ(ByteToBitString(5), "00000101");
    EXPECT_EQ(ByteToBitString(0), "00000000");
    EXPECT_EQ(ByteToBitString(255), "11111111");
    // Eight digits is a minimum width, not a limit: 256 gives nine digits and loses nothing.
    EXPECT_EQ(ByteToBitString(256), "100000000");
    EXPECT_THROW(ByteToBitString(-1), basic::RuntimeError);
    EXPECT_EQ(BitStringToByte("10000000"), 128);
    EXPECT_EQ(BitStringToByte("00000001"), 1);
    EXPECT_EQ(DwordToBitString(0), QString(32, '0'));
    EXPECT_EQ(DwordToBitString(0x80000001u), "1" + QString(30, '0') + "1");
    EXPECT_EQ(BitStringToDword("1" + QString(31, '0')), 0x80000000u);
    EXPECT_EQ(BitStringToDword("1"), 0x80000000u); // missing characters count as 0

    struct Row {
        std::uint32_t value;
        QByteArray bytes;
    };
    // The lowest byte comes first, so 0x12345678 becomes 78 56 34 12. The lengths are passed
    // explicitly because a zero byte would otherwise end the literal early.
    const Row rows[] = {
        {16777217u, QByteArray("\x01\x00\x00\x01", 4)},
        {4294967295u, QByteArray("\xFF\xFF\xFF\xFF", 4)},
        {0u, QByteArray(4, '\0')},
        {0x12345678u, QByteArray("\x78\x56\x34\x12", 4)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(DwordToBytes(r.value), r.bytes);
        EXPECT_EQ(BytesToDword(r.bytes), r.value);
        // Four bytes are read and whatever follows is ignored; fewer than four throw.
        EXPECT_EQ(BytesToDword(r.bytes + "tail"), r.value);
    }
    EXPECT_THROW(BytesToDword(QByteArray("\x01\x02\x03", 3)), basic::RuntimeError);
}

class SystemInformationTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("MORVANEL_CONFIG_HOME", folder.file("config").toUtf8());
        // The dialog queue is shared by all tests in the process, so it is emptied before and
        // after each one; a leftover answer would otherwise go to the wrong dialog.
        ui::DialogSeam::clear();
        ui::setApplicationTitle("Video Morvanel 2003");
    }
    void TearDown() override { ui::DialogSeam::clear(); }
    void setCommand(const QString &command) {
        settings::saveSetting("MORVANEL", "SystemInformation", "Command", command);
    }
    testing_support::TempFolder folder;
};

TEST_F(SystemInformationTest, UnavailableWhenNoCommandRuns) {
    for (const QString &command : {QString(""), QString("no-such-system-information-tool")}) {
        SCOPED_TRACE(command.toStdString());
        setCommand(command);
        // The answer is queued before the call, so the message box is closed without a user.
        ui::DialogSeam::push(ui::vbOK);
        ShowSystemInformation();
        ASSERT_TRUE(ui::DialogSeam::lastShown());
        EXPECT_EQ(ui::DialogSeam::lastShown()->text,
                  "System Information Is Unavailable At This Time");
        EXPECT_EQ(ui::DialogSeam::lastShown()->title, "Video Morvanel 2003");
        ui::DialogSeam::clear();
    }
}

TEST_F(SystemInformationTest, TheConfiguredCommandStartsWithoutAMessage) {
    const QString marker = folder.file("started");
    const QString script = folder.file("sysinfo");
    testing_support::writeFile(script, ("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    setCommand(script);

    // The old text shows that the call really writes its result: the configured command comes back
    // as the registry's PATH value.
    QString text = "left over";
    EXPECT_TRUE(QueryRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                                   "PATH", text));
    EXPECT_EQ(text, script);
    ShowSystemInformation();
    EXPECT_FALSE(ui::DialogSeam::lastShown());
    // The command runs as a separate process and the call does not wait for it, so its marker file
    // is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
}

TEST_F(SystemInformationTest, RegistryValuesWithNoSettingBehindThemAreNotFound) {
    QString text = "left over";
    EXPECT_FALSE(QueryRegistryValue(HKEY_LOCAL_MACHINE,
                                    "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", text));
    EXPECT_EQ(text, "");
    // The first call emptied the text, so it is filled again to show that the second one clears it
    // too.
    text = "left over";
    EXPECT_FALSE(QueryRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO",
                                    "PATH", text));
    EXPECT_EQ(text, "");
}

namespace {

// Window procedures are plain functions and cannot capture anything, so they record into these
// shared lists. A test has to clear the lists it reads before it sends messages.
std::vector<win::UINT> seenByOwn;
std::vector<win::UINT> seenByHook;

win::LRESULT ownProc(win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
    seenByOwn.push_back(message);
    return 7;
}

// Passes the message on to the kept procedure but drops its answer: 0 means the hook replied, 7
// means the window's own procedure did. If the hook itself were ever kept, this call would recurse
// without end.
win::LRESULT hookProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    seenByHook.push_back(message);
    win::CallWindowProcA(KeptWindowProc, window, message, wParam, lParam);
    return 0;
}

} // namespace

TEST(WindowHook, HookKeepsTheOwnProcedureAndUnhookPutsItBack) {
    seenByOwn.clear();
    seenByHook.clear();
    QWidget widget;
    const win::HWND handle = win::registerWindow(&widget, &ownProc);
    HookWindowProc(handle, win::procAddress(&hookProc));
    EXPECT_EQ(KeptWindowProc, win::procAddress(&ownProc));
    // A second hook of the same procedure must not lose the original.
    HookWindowProc(handle, win::procAddress(&hookProc));
    EXPECT_EQ(KeptWindowProc, win::procAddress(&ownProc));

    EXPECT_EQ(win::SendMessage(handle, win::WM_USER, 0, 0), 0);
    EXPECT_EQ(seenByHook.size(), 1u);
    EXPECT_EQ(seenByOwn.size(), 1u);

    UnhookWindowProc(handle);
    // Now the 7 arrives directly and the hook's count stays at 1, so the hook is out of the path.
    EXPECT_EQ(win::SendMessage(handle, win::WM_USER, 0, 0), 7);
    EXPECT_EQ(seenByHook.size(), 1u);
}

TEST(WindowHelpers, DragFormAsksForACaptionDragAndRestoresThePointer) {
    seenByOwn.clear();
    QWidget form;
    win::registerWindow(&form, &ownProc);
    ui::setMousePointer(&form, ui::vbHourglass);
    DragForm(&form, DragCursor::SizeAll);
    EXPECT_EQ(seenByOwn, std::vector<win::UINT>{win::WM_NCLBUTTONDOWN});
    EXPECT_EQ(ui::mousePointer(&form), ui::vbHourglass);
    DragForm(nullptr); // no form: nothing happens
}

// One pixel is 15 twips, so a one-pixel border gives 15 and a two-pixel edge 30. Caption and menu
// heights are not fixed here; they need only be positive and a whole number of pixels.
TEST(WindowHelpers, ScreenMetricsInTwips) {
    EXPECT_EQ(ScreenMetricTwips(0), 0);
    EXPECT_EQ(ScreenMetricTwips(1000), 0);
    EXPECT_EQ(ScreenMetricTwips(SM_CXBORDER), 15);
    EXPECT_EQ(ScreenMetricTwips(SM_CYBORDER), 15);
    EXPECT_EQ(ScreenMetricTwips(SM_CXEDGE), 30);
    EXPECT_EQ(ScreenMetricTwips(SM_CYEDGE), 30);
    for (int metric : {SM_CYCAPTION, SM_CYMENU}) {
        const double twips = ScreenMetricTwips(metric);
        EXPECT_GT(twips, 0) << metric;
        EXPECT_EQ(static_cast<long>(twips) % 15, 0) << metric;
    }
}

TEST_F(SystemInformationTest, FoldersOpenersAndDiskSpace) {
    ui::DialogSeam::pushCancel();
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose the path"), "");
    // A chosen folder comes back with one closing slash: the root already has it and stays "/",
    // while other paths gain one. Cancelling gives an empty string.
    ui::DialogSeam::push(QString("/"));
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose the path"), "/");
    ui::DialogSeam::push(QString("/home/user/Pictures"));
    EXPECT_EQ(BrowseForFolder(nullptr, "Choose the path", BrowseStyle::NewStyle),
              "/home/user/Pictures/");

    qputenv("XDG_DATA_HOME", folder.file("data").toUtf8());
    EXPECT_EQ(GetWindowsFolder(), folder.file("data/morvanel/"));
    qunsetenv("XDG_DATA_HOME");

    const QString opener = folder.file("opener");
    testing_support::writeFile(opener, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(opener, QFile::permissions(opener) | QFile::ExeOwner);
    settings::saveSetting("MORVANEL", "Shell", "Opener", opener);
    // The result follows the ShellExecute convention, where a value above 32 means success and 32
    // or less is an error.
    EXPECT_GT(ShellOpen("https://example.org/"), 32);
    settings::saveSetting("MORVANEL", "Shell", "Opener", "no-such-opener");
    EXPECT_LE(ShellOpen("https://example.org/"), 32);

    EXPECT_GT(GetDiskFreeBytes(folder.path()), 0);
    EXPECT_GT(GetDiskFreeBytes("C:\\"), 0);
    EXPECT_EQ(GetDiskFreeBytes(""), 0);
}
