#include "common/jpeg/JpegWriter.h"

#include "common/dibsection/cDIBSection.h"
#include "platform/jpeg/JpegEncoder.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QImage>
#include <algorithm>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "32-bit images are read as blue, green, red, unused");

namespace {

// Setting TurboJPEG up and sizing its output buffer cost as much as encoding a small frame;
// stills are written on the user-interface thread only, so one encoder serves them all.
jpeg::Encoder &sharedEncoder() {
    static jpeg::Encoder encoder;
    return encoder;
}

bool writeJpeg(const jpeg::BgrPicture &picture, const QString &fileName, int quality,
               JpegFailureReport report) {
    const bool tell = report == JpegFailureReport::MessageBox;
    jpeg::Encoder &encoder = sharedEncoder();
    if (const int status = encoder.initStatus(); status != jpeg::Ok) {
        if (tell)
            ui::MsgBox("Failed to initialise the IJL library: " + QString::number(status),
                       ui::vbExclamation);
        return false;
    }
    // Outside 1 to 100 the encoder refuses outright; the nearest quality is what was meant.
    const int keptQuality = std::clamp(quality, jpeg::MinQuality, jpeg::MaxQuality);
    const std::filesystem::path file(QFile::encodeName(fileName).toStdString());
    if (encoder.writeFile(picture, keptQuality, file) != jpeg::Ok) {
        if (tell) ui::MsgBox("Failed to save to JPG", ui::vbExclamation);
        return false;
    }
    return true;
}

} // namespace

bool SaveDibToJpeg(const cDIBSection &image, const QString &fileName, int quality,
                   JpegFailureReport report) {
    return writeJpeg({image.DIBSectionBitsPtr(), image.Width(), image.Height(),
                      image.BytesPerScanLine(), jpeg::RowOrder::BottomUp, jpeg::PixelLayout::Bgr},
                     fileName, quality, report);
}

bool SaveImageToJpeg(const QImage &image, const QString &fileName, int quality,
                     JpegFailureReport report) {
    const QImage picture = image.format() == QImage::Format_RGB32
                               ? image
                               : image.convertToFormat(QImage::Format_RGB32);
    // Format_RGB32 lies in memory as blue, green, red and an unused byte on little-endian
    // machines, the only ones the programs run on.
    return writeJpeg({picture.constBits(), picture.width(), picture.height(),
                      static_cast<int>(picture.bytesPerLine()), jpeg::RowOrder::TopDown,
                      jpeg::PixelLayout::Bgrx},
                     fileName, quality, report);
}
