#include "common/jpeg/JpegWriter.h"

#include "common/dibsection/cDIBSection.h"
#include "platform/jpeg/JpegEncoder.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <algorithm>

bool SaveDibToJpeg(const cDIBSection &image, const QString &fileName, int quality) {
    jpeg::Encoder encoder;
    if (const int status = encoder.initStatus(); status != jpeg::Ok) {
        ui::MsgBox("Failed to initialise the IJL library: " + QString::number(status),
                   ui::vbExclamation);
        return false;
    }
    const jpeg::BgrPicture picture{image.DIBSectionBitsPtr(), image.Width(), image.Height(),
                                   image.BytesPerScanLine(), jpeg::RowOrder::BottomUp};
    // Outside 1 to 100 the encoder refuses outright; the nearest quality is what was meant.
    const int keptQuality = std::clamp(quality, jpeg::MinQuality, jpeg::MaxQuality);
    const std::filesystem::path file(QFile::encodeName(fileName).toStdString());
    if (encoder.writeFile(picture, keptQuality, file) != jpeg::Ok) {
        ui::MsgBox("Failed to save to JPG", ui::vbExclamation);
        return false;
    }
    return true;
}
