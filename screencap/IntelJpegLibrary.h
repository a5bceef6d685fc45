// The screen capture utility's own JPEG writer pair: a grab's upright 24-bit rows go to the
// encoder in place, at the quality given (always 100 here). Unlike the shared writer it shows
// nothing when a file cannot be written: its callers report that themselves, naming the file.
#pragma once

#include <QImage>
#include <QString>

class PictureBox;

namespace screencap {

// Writes the picture box's drawing; true when the file was written. Afterwards the box's
// picture is the drawing that was saved.
bool SaveImageAsJpeg(PictureBox &picture, const QString &fileName, int quality);
// Writes the picture (any format; 24-bit blue-green-red rows are read in place). False when
// the encoder cannot start (said in a message box titled with the program's title) or the
// file cannot be written (said by nobody).
bool SaveDibToJpeg(const QImage &picture, const QString &fileName, int quality);
// The bytes the picture's JPEG file takes at that quality; 0 when it cannot be encoded.
qint64 JpegFileBytes(const QImage &picture, int quality);

} // namespace screencap
