// The JPEG writer every program that stores JPEG stills shares: a DIB section's bottom-up
// rows go to the encoder in place. Failures are told in a message box titled with the
// program's title and reported by the result.
#pragma once

#include <QString>

class cDIBSection;

// True when the file was written. The quality is kept to 1 to 100.
bool SaveDibToJpeg(const cDIBSection &image, const QString &fileName, int quality);
