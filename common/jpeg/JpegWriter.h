// The JPEG writer every program that stores JPEG stills shares: a DIB section's bottom-up
// rows, or a 32-bit screen image's top-down rows, go to the encoder in place. One encoder
// serves every call of the program. Failures are told in a message box titled with the
// program's title and reported by the result; a caller that writes where no one is watching
// (a live image for a web client, a scheduled picture) asks for the result alone and tells
// the failure its own way.
#pragma once

#include <QString>

class QImage;
class cDIBSection;

enum class JpegFailureReport { MessageBox, Silent };

// True when the file was written. The quality is kept to 1 to 100.
bool SaveDibToJpeg(const cDIBSection &image, const QString &fileName, int quality,
                   JpegFailureReport report = JpegFailureReport::MessageBox);
// The same for a picture as a picture box holds it: a 32-bit image (Format_RGB32) is read in
// place, any other format is converted first.
bool SaveImageToJpeg(const QImage &image, const QString &fileName, int quality,
                     JpegFailureReport report = JpegFailureReport::MessageBox);
