// The JPEG output the webcam program and the baby monitor share: what a picture box holds (the
// frame with its stamps) becomes a 24-bit DIB section and goes to the JPEG writer at the
// caller's quality. The writer puts the finished file in place in one step, so a failed write
// leaves the previous picture whole for the browsers and servers that fetch it.
#pragma once

#include "common/jpeg/JpegWriter.h"

#include <QString>

class PictureBox;
class cDIBSection;

namespace imagejpeg {

// True when fileName now holds the picture. With JpegFailureReport::MessageBox a failure is
// told in a message box titled with the program's title; Silent leaves the telling to the
// caller.
bool SaveImageAsJpeg(PictureBox &picture, const QString &fileName, int quality,
                     JpegFailureReport report = JpegFailureReport::MessageBox);

// The DIB section as a JPEG file in fileName's place; false (and the old file whole) when that
// fails. Tells nothing itself beyond what SaveDibToJpeg tells.
bool WriteJpegInPlace(const cDIBSection &section, const QString &fileName, int quality,
                      JpegFailureReport report);

} // namespace imagejpeg
