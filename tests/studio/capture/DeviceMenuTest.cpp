/*
 * Drives the studio's device menu as a user would and checks which entries are listed, which
 * driver the video screen then holds, and what the information and disconnect entries do. Each
 * test loads a main window through the fixture with test card drivers, picks entries by position
 * or tag, and reads the outcome from VideoScreen, Globals, VideoInfo or the recorded dialogs. The
 * helpers reach the menu through Master::instance(), so a test loads the studio with its drivers
 * before using them.
 */
#include "studio/capture/DeviceMenu.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoInfo.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"

#include <QApplication>
#include <QMenu>
#include <QStringList>

using namespace studio;
using ui::DialogSeam;

namespace {

const QStringList FixedEntries = {"-", "Video Device Information...",
                                  "Disconnect driver to unplug external device"};

ui::ToolbarButton &deviceButton() {
    return Master::instance().DeviceToolbar->button("device");
}

QStringList entries() {
    QStringList texts;
    for (int i = 1; i <= deviceButton().menuCount(); ++i)
        texts << deviceButton().ButtonMenus(i).Text();
    return texts;
}

// Menu positions start at 1, which leaves 0 free to mean that no entry has the tag.
int entryTagged(const QString &tag) {
    for (int i = 1; i <= deviceButton().menuCount(); ++i)
        if (deviceButton().ButtonMenus(i).Tag == tag) return i;
    return 0;
}

void chooseEntry(int index) {
    Master::instance().DeviceToolbar->clickMenu("device", index);
}

} // namespace

class DeviceMenuTest : public StudioFixture {
protected:
    // Deferred deletions are carried out here because the table loop loads the next studio without
    // returning to an event loop in between.
    void unloadStudio() {
        Master::instance().unloadBy(CloseMode::Code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(DeviceMenuTest, ListsTheDriversThenTheFixedEntries) {
    struct Row {
        QByteArray drivers;
        QStringList drivers_listed;
        QString firstTag;
        bool firstEnabled;
    };
    const Row rows[] = {
        {"none", {"no MSVIDEO devices detected"}, "menu", false},
        {"testcard:Alpha", {"Alpha"}, "vfw", true},
        {"testcard:Alpha,testcard:Beta,testcard:Gamma", {"Alpha", "Beta", "Gamma"}, "vfw", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.drivers.toStdString());
        loadStudio(row.drivers);
        EXPECT_EQ(entries(), row.drivers_listed + FixedEntries);
        EXPECT_EQ(deviceButton().ButtonMenus(1).Tag, row.firstTag);
        EXPECT_EQ(deviceButton().ButtonMenus(1).Enabled(), row.firstEnabled);
        // The separator sits between the drivers and the fixed entries, so with three drivers
        // "info" is entry 5 and "unplug" entry 6. The "none" row counts its placeholder as one
        // entry, which gives 3 and 4.
        EXPECT_EQ(entryTagged("info"), row.drivers_listed.size() + 2);
        EXPECT_EQ(entryTagged("unplug"), row.drivers_listed.size() + 3);
        // The load connects the first driver, when there is one.
        EXPECT_EQ(VideoScreen::loaded() && VideoScreen::instance().DeviceFamily == "vfw",
                  row.firstTag == "vfw");
        unloadStudio();
    }
}

TEST_F(DeviceMenuTest, ChoosingAnEntryConnectsThatDriver) {
    loadStudio("testcard:Alpha,testcard:Beta");
    chooseEntry(2);
    VideoScreen &screen = VideoScreen::instance();
    EXPECT_EQ(screen.DeviceFamily, "vfw");
    EXPECT_EQ(screen.windowTitle(), "Beta");
    // The menu counts from 1 and the driver index from 0, so entry 2 is driver 1.
    EXPECT_EQ(Globals.DeviceIndex, 1);
    EXPECT_EQ(Globals.LastDeviceIndex, 1);
    EXPECT_EQ(Globals.LastDeviceTag, "vfw");

    // The separator does nothing.
    const win::HWND window = Globals.CaptureWindowHandle;
    DeviceMenuCommand(2, QString());
    // "menu" is the tag of the placeholder listed when there are no drivers, so it must not
    // connect anything either. The unchanged window handle shows that neither call made a new
    // connection.
    DeviceMenuCommand(0, "menu");
    EXPECT_EQ(screen.windowTitle(), "Beta");
    EXPECT_EQ(Globals.CaptureWindowHandle, window);
}

TEST_F(DeviceMenuTest, TheMenuIsListedAfreshWhenItDropsDown) {
    Master &m = loadStudio("testcard:Alpha");
    EXPECT_EQ(entries(), QStringList{"Alpha"} + FixedEntries);
    useDrivers("testcard:Alpha,testcard:Plugged In Later");
    m.show();
    QMenu *menu = m.DeviceToolbar->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // popup() returns at once, unlike exec(), and still emits aboutToShow, so the test can hide
    // the menu straight away and look at the new list.
    menu->popup(QPoint(0, 0));
    menu->hide();
    EXPECT_EQ(entries(), (QStringList{"Alpha", "Plugged In Later"} + FixedEntries));
    chooseEntry(2);
    EXPECT_EQ(VideoScreen::instance().windowTitle(), "Plugged In Later");
}

TEST_F(DeviceMenuTest, UnplugLetsTheDriverGoAndReconnectWorks) {
    Master &m = loadStudio("testcard:Alpha");
    const win::HWND window = Globals.CaptureWindowHandle;
    for (int time = 0; time < 2; ++time) { // the second time nothing is connected
        SCOPED_TRACE(time);
        // The answer is queued before the click, ready for the message box that the entry opens.
        DialogSeam::push(ui::vbOK);
        chooseEntry(entryTagged("unplug"));
        EXPECT_EQ(VideoScreen::instance().windowTitle(), "Disconnected");
        EXPECT_EQ(VideoScreen::instance().DeviceFamily, "");
        ASSERT_TRUE(DialogSeam::lastShown());
        EXPECT_EQ(DialogSeam::lastShown()->text,
                  "Device Driver Disconnected.\r\nCan be now removed if is a USB device...");
        EXPECT_EQ(DialogSeam::lastShown()->title, "Video Morvanel 2003");
    }
    // The handle saved before the loop is tested, since it names the window that belonged to the
    // first connection.
    EXPECT_FALSE(win::IsWindow(window));

    chooseEntry(1);
    EXPECT_EQ(VideoScreen::instance().DeviceFamily, "vfw");
    EXPECT_EQ(m.StatusString->Caption(), "Connected");
    EXPECT_TRUE(win::IsWindow(Globals.CaptureWindowHandle));
}

// The information window prints its lines in white, the missing overlay in red.
TEST_F(DeviceMenuTest, InformationEntryShowsTheConnectedDevice) {
    // Smoothed text has blended edges, so a pixel near the red of the overlay line is enough;
    // white text does not match because its green part is too high.
    const auto hasRed = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.green() < 60) return true;
            }
        return false;
    };
    const auto blank = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Qt::black) return false;
        return true;
    };
    loadStudio("testcard:Alpha");
    chooseEntry(entryTagged("info"));
    ASSERT_TRUE(VideoInfo::loaded());
    EXPECT_TRUE(VideoInfo::instance().isVisible());
    EXPECT_EQ(VideoInfo::instance().windowTitle(), "Device Information");
    EXPECT_TRUE(hasRed(VideoInfo::instance().TargetPic->Image()));
    VideoInfo::unload();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The earlier information window is gone by now, so instance() makes a new one. With no driver
    // connected it must leave its picture wholly black.
    VideoScreen::instance().Disconnect();
    EXPECT_TRUE(blank(VideoInfo::instance().TargetPic->Image()));
}
