/*
 * Fills the device button's drop-down and carries out the choice made from it. The tag given to an
 * entry here is what DeviceMenuCommand later decides by, so both sides must use the same texts. A
 * driver choice is recorded in Globals and VideoScreen before the connection is started.
 */
#include "studio/capture/DeviceMenu.h"

#include "common/msvideo/MSVIDEO.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoInfo.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"

namespace studio {
namespace {

const QString DriverTag = QStringLiteral("vfw");

ui::ToolbarButton &deviceButton() {
    return Master::instance().DeviceToolbar->Buttons(1);
}

// The old driver is let go before the index changes, and Initialize comes last, when the new index
// and tag are in place.
void connectDriver(std::int32_t deviceIndex, const QString &tag) {
    VideoScreen::instance().Disconnect();
    Globals.DeviceIndex = deviceIndex;
    VideoScreen::instance().DeviceFamily = tag;
    Globals.LastDeviceIndex = deviceIndex;
    Globals.LastDeviceTag = tag;
    VideoScreen::instance().Initialize();
}

void unplugDriver() {
    VideoScreen::instance().setWindowTitle(QStringLiteral("Disconnected"));
    VideoScreen::instance().Disconnect();
    ui::MsgBox(QStringLiteral("Device Driver Disconnected.\r\nCan be now removed if is a USB "
                              "device..."),
               ui::vbInformation | ui::vbOKOnly);
}

} // namespace

void BuildDeviceMenu() {
    ui::ToolbarButton &device = deviceButton();
    // Without this, each rebuild would add a second set of entries.
    device.clearMenus();
    if (!msvideo::CapDriversPresent()) {
        device
            .addMenu(QStringLiteral("no MSVIDEO devices detected"), QString(),
                     QStringLiteral("menu"))
            .setEnabled(false);
    } else {
        const std::int16_t count = msvideo::CapDriverCount();
        // Drivers are added first and in index order, so that entry 1 is driver 0; anything put
        // before them would shift the index a choice passes on.
        for (std::int32_t index = 0; index < count; ++index) {
            // The menu shows the 128-character name up to its first NUL.
            const QString name = msvideo::CapGetDriverName(index);
            // With no NUL in the name indexOf gives -1, and left(-1) keeps the whole name.
            device.addMenu(name.left(name.indexOf(QChar(0))), QString(), DriverTag);
        }
    }
    device.addMenu(QStringLiteral("-"));
    device.addMenu(QStringLiteral("Video Device Information..."), QString(),
                   QStringLiteral("info"));
    device.addMenu(QStringLiteral("Disconnect driver to unplug external device"), QString(),
                   QStringLiteral("unplug"));
}

// The index counts only for a driver entry. A tag other than these three, such as that of the
// separator, does nothing.
void DeviceMenuCommand(std::int32_t deviceIndex, const QString &tag) {
    if (tag == DriverTag)
        connectDriver(deviceIndex, tag);
    else if (tag == QLatin1String("unplug"))
        unplugDriver();
    else if (tag == QLatin1String("info"))
        VideoInfo::instance().show();
}

} // namespace studio
