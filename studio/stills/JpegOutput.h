// The studio's JPEG output: what a picture box shows (the frame with any stamps on it) is
// written at the studio's quality, JpegQuality, straight from the box's pixels. The multiple-
// image shot, the image window's save command and frame extraction call it; a failure is
// told on the main window's status label.
#pragma once

#include <QString>

class PictureBox;

namespace studio {

// True when the file was written; a failure leaves no file behind but the earlier one of
// that name, and is told.
bool SaveImageAsJpeg(PictureBox &box, const QString &fileName);

} // namespace studio
