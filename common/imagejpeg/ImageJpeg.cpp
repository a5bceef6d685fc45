#include "common/imagejpeg/ImageJpeg.h"

#include "common/dibsection/cDIBSection.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"

namespace imagejpeg {

// The JPEG writer itself writes beside the file and renames the finished picture into place:
// one work file and one rename a picture.
bool WriteJpegInPlace(const cDIBSection &section, const QString &fileName, int quality,
                      JpegFailureReport report) {
    return SaveDibToJpeg(section, fileName, quality, report);
}

bool SaveImageAsJpeg(PictureBox &picture, const QString &fileName, int quality,
                     JpegFailureReport report) {
    // The box's drawing is the frame with its stamps; its 32-bit rows go to the encoder as
    // they are, as a 24-bit copy of them would.
    const bool written = SaveImageToJpeg(picture.Image(), fileName, quality, report);
    if (!written && report == JpegFailureReport::MessageBox)
        ui::MsgBox(QStringLiteral("Error writing ") + fileName + QStringLiteral("JPEG File."),
                   ui::vbCritical);
    return written;
}

} // namespace imagejpeg
