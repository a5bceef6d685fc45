#include "studio/stills/JpegOutput.h"

#include "common/jpeg/JpegWriter.h"
#include "platform/picturebox/PictureBox.h"
#include "studio/StudioGlobals.h"
#include "studio/window/Master.h"

namespace studio {

bool SaveImageAsJpeg(PictureBox &box, const QString &fileName) {
    // The drawing, stamps included, becomes the picture that is saved. Its pixels go to the
    // encoder as they lie: the DIB section the picture used to be copied into, and painted
    // back from unchanged, added nothing to the file.
    box.setPicture(box.Image());
    if (SaveImageToJpeg(box.Picture(), fileName, Globals.JpegQuality)) return true;
    Master::instance().StatusString->setCaption("Error writing " + fileName + "JPEG File.");
    return false;
}

} // namespace studio
