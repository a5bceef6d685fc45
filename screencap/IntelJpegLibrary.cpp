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
    picture.setPicture(drawing);
    return written;
}

bool SaveDibToJpeg(const QImage &picture, const QString &fileName, int quality) {
    jpeg::Encoder encoder;
    if (const int status = encoder.initStatus(); status != jpeg::Ok) {
        ui::MsgBox(QStringLiteral("Failed to initialise the IJL library: ") +
                       QString::number(status),
                   ui::vbExclamation);
        return false;
    }
    const QImage rows = picture.format() == QImage::Format_BGR888
                            ? picture
                            : picture.convertToFormat(QImage::Format_BGR888);
    if (rows.isNull()) return false;
    const jpeg::BgrPicture upright{rows.constBits(), rows.width(), rows.height(),
                                   static_cast<int>(rows.bytesPerLine()), jpeg::RowOrder::TopDown};
    const int keptQuality = std::clamp(quality, jpeg::MinQuality, jpeg::MaxQuality);
    const std::filesystem::path file(QFile::encodeName(fileName).toStdString());
    return encoder.writeFile(upright, keptQuality, file) == jpeg::Ok;
}

} // namespace screencap
