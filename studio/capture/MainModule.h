// Snapshots: the frame the capture window shows, taken through a temporary bitmap file in
// the program folder and opened in a new image window; the clipboard variant also puts it on
// the desktop clipboard. The shutter sound plays beside it when event sounds are on.
#pragma once

#include <QString>

namespace studio {

void SnapshotToImageWindow();
void SnapshotToClipboard();

// The temporary frame file: it does not outlive a snapshot.
QString SnapshotTempFile();

} // namespace studio
