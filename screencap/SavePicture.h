// A grab saved as a BMP file: 24 bits a pixel, rows bottom-up, as every viewer reads it.
#pragma once

#include <QImage>
#include <QString>

namespace screencap {

// True when the file was written whole; otherwise an existing file of that name is left as
// it was.
bool SavePicture(const QImage &picture, const QString &fileName);
// The bytes the picture's BMP file takes.
qint64 BitmapFileBytes(const QImage &picture);

} // namespace screencap
