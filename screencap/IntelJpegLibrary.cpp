/*
 * Encodes a QImage as JPEG, either to a file or in memory just to learn its size. Both paths
 * convert to 24-bit BGR rows if needed, describe them to the encoder without copying, and clamp
 * the quality to the encoder's range.
 */
#include "screencap/IntelJpegLibrary.h"

#include "platform/jpeg/JpegEncoder.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <algorithm>

namespace screencap {

bool SaveImageAsJpeg(PictureBox &picture, const QString &fileName, int quality) {
    const QImage drawing = picture.Image();
    const bool written = SaveDibToJpeg(drawing, fileName, quality);
    // Runs even when the write failed, so the box ends up with the same picture either way.
    picture.setPicture(drawing);
    return written;
}

namespace {

// The picture as 24-bit blue-green-red rows, read in place when it is one already.
QImage bgrRows(const QImage &picture) {
    return picture.format() == QImage::Format_BGR888
               ? picture
               : picture.convertToFormat(QImage::Format_BGR888);
}

// The result only points into rows, which must outlive the encoder call. The stride is passed
// because rows may be padded: 5 pixels take 15 bytes, but 16 in a 4-byte-aligned row.
jpeg::BgrPicture upright(const QImage &rows) {
    return {rows.constBits(), rows.width(), rows.height(), static_cast<int>(rows.bytesPerLine()),
            jpeg::RowOrder::TopDown};
}

int encoderQuality(int quality) {
    return std::clamp(quality, jpeg::MinQuality, jpeg::MaxQuality);
}

} // namespace

bool SaveDibToJpeg(const QImage &picture, const QString &fileName, int quality) {
    jpeg::Encoder encoder;
    if (const int status = encoder.initStatus(); status != jpeg::Ok) {
        ui::MsgBox(QStringLiteral("Failed to initialise the IJL library: ") +
                       QString::number(status),
                   ui::vbExclamation);
        return false;
    }
    const QImage rows = bgrRows(picture);
    if (rows.isNull()) return false;
    const std::filesystem::path file(QFile::encodeName(fileName).toStdString());
    return encoder.writeFile(upright(rows), encoderQuality(quality), file) == jpeg::Ok;
}

// Runs a full encode to get the size, so it costs about as much as saving without the disk write.
qint64 JpegFileBytes(const QImage &picture, int quality) {
    jpeg::Encoder encoder;
    const QImage rows = bgrRows(picture);
    if (encoder.initStatus() != jpeg::Ok || rows.isNull() ||
        encoder.encode(upright(rows), encoderQuality(quality)) != jpeg::Ok)
        return 0;
    return static_cast<qint64>(encoder.compressed().size());
}

} // namespace screencap
