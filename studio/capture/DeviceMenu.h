// The device menu: the drop-down of the main window's "device" button, listing the capture
// drivers of the machine, the device information window and the unplug command; and what a
// choice from it does (connect a driver in VideoScreen, show VideoInfo, let the driver go).
// The menu is built again each time it drops down, so a camera plugged in meanwhile shows up.
#pragma once

#include <QString>
#include <cstdint>

namespace studio {

void BuildDeviceMenu();
// A choice from the menu: the entry's number minus 1 (the driver index for a driver entry)
// and its tag.
void DeviceMenuCommand(std::int32_t deviceIndex, const QString &tag);

} // namespace studio
