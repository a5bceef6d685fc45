// One shot of a running multiple-image series: a frame appended to the series' AVI file,
// or the current frame stamped by the multiple-image panel and written as a numbered or
// overwritten BMP or JPEG file or put on the clipboard, shown in the preview window and,
// when the panel asks, uploaded by FTP through the upload window. The interval timer, the
// motion detector and the Shoot button (and through it the joystick) call it.
#pragma once

#include <QString>

namespace studio {

// A trigger that fires while a shot still runs (it lets events run, and the upload window
// runs its own loop) is dropped: every shot taken gets its own number, and the upload
// window never opens twice.
void ShootMultipleImage();

// Shows the modal upload window for the file and returns when it has closed.
void UploadImageByFtp(const QString &localPath, const QString &remoteName);

// The file of one shot for outputs 1 to 4 (numbered or overwritten BMP or JPEG): the capture
// file name without its extension, the number with at least five digits for the numbered
// outputs, and the output's extension.
QString ShotFileName(const QString &captureFileName, int output, int imageNumber);

} // namespace studio
