// Snapshots: the frame the capture window shows (the "no video" picture without one), taken
// in memory and opened in a new image window; the clipboard variant also puts it on the
// desktop clipboard. The shutter sound plays beside it when event sounds are on.
#pragma once

#include <QString>

namespace studio {

void SnapshotToImageWindow();
void SnapshotToClipboard();

// Where snapshots used to pass through a temporary bitmap; a snapshot removes one left there.
QString SnapshotTempFile();

} // namespace studio
