// The studio's JPEG save: the stamped drawing of a picture box reaches the file at the
// studio's quality, and a failed write is told on the status label.
#include "studio/stills/JpegOutput.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/stills/TextStamp.h"
#include "studio/window/Master.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace studio;

TEST(JpegOutput, SavesTheStampedDrawingAtTheStudioQuality) {
    testing_support::TempFolder folder;
    PictureBox box;
    box.setPicture(image_tools::patternImage(160, 120));
    InsertTextOnImage(box, StampOn, 0xFFFFFF, BottomRight, StampOff, 0, 0, StampOn, 0x00FFFF,
                      TopLeft, "Porch");
    const QImage stamped = box.Image().copy();
    ASSERT_NE(stamped, box.Picture()) << "the stamps are in the drawing";

    for (int quality : {40, 95}) {
        SCOPED_TRACE(quality);
        Globals.JpegQuality = quality;
        const QString path = folder.file(QString("still%1.jpg").arg(quality));
        SaveImageAsJpeg(box, path);
        EXPECT_EQ(image_tools::probeStream(path), "mjpeg 160 120");
        EXPECT_EQ(image_tools::djpeg(path),
                  image_tools::cjpegReference(stamped, quality, folder.path()));
        // The drawing became the box's picture and the box still shows it.
        EXPECT_EQ(box.Picture().convertToFormat(QImage::Format_RGB32), stamped);
        EXPECT_EQ(box.Image(), stamped);
    }
}

TEST(JpegOutput, TellsOfAFailedWriteOnTheStatusLabel) {
    testing_support::TempFolder folder;
    Globals.JpegQuality = 90;
    PictureBox box;
    box.setPicture(image_tools::patternImage(16, 16));
    const QString path = folder.file("missing/still.jpg");
    ui::DialogSeam::clear();
    ui::DialogSeam::push(ui::vbOK);
    SaveImageAsJpeg(box, path);
    ASSERT_TRUE(ui::DialogSeam::lastShown());
    EXPECT_EQ(ui::DialogSeam::lastShown()->text, "Failed to save to JPG");
    EXPECT_EQ(Master::instance().StatusString->Caption(), "Error writing " + path + "JPEG File.");
}
