#include "studio/stills/JpegOutput.h"

#include "common/dibsection/cDIBSection.h"
#include "common/jpeg/JpegWriter.h"
#include "platform/picturebox/PictureBox.h"
#include "studio/StudioGlobals.h"
#include "studio/window/Master.h"

namespace studio {

void SaveImageAsJpeg(PictureBox &box, const QString &fileName) {
    // The drawing, stamps included, becomes the picture that is saved.
    box.setPicture(box.Image());
    cDIBSection section;
    section.ClearUp();
    section.CreateFromPicture(box.Picture());
    section.PaintPicture(box.hDC(), 0, 0, -1, -1, 0, 0, RasterOp::SrcCopy);
    if (!SaveDibToJpeg(section, fileName, Globals.JpegQuality))
        Master::instance().StatusString->setCaption("Error writing " + fileName + "JPEG File.");
}

} // namespace studio
