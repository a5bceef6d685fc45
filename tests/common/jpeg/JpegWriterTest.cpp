// SaveDibToJpeg: a DIB section's bottom-up rows become a JPEG that djpeg reads back as
// libjpeg-turbo's own cjpeg would have written it, at the quality asked.
#include "common/jpeg/JpegWriter.h"
#include "common/dibsection/cDIBSection.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using testing_support::TempFolder;

using image_tools::cjpegReference;
using image_tools::djpeg;

// Writes each picture to the same path and compares the decoded pixels, not the files' bytes, with
// those of the reference encoder run at qualityUsed. An out-of-range quality must therefore give
// the picture of the nearest allowed one.
TEST(SaveDibToJpeg, WritesTheSectionAtTheQualityAskedAndKeepsItInRange) {
    TempFolder folder;
    struct Row {
        int width, height, quality, qualityUsed;
    };
    // Most sizes are no multiple of 16, so the last blocks are only partly filled: 641 is 40
    // blocks of 16 and one pixel more. The last three rows bring 0 and -20 up to 1 and 150 down to
    // 100.
    const Row rows[] = {{1, 1, 75, 75}, {3, 2, 90, 90},   {5, 4, 100, 100},  {641, 9, 50, 50},
                        {16, 16, 0, 1}, {16, 16, -20, 1}, {16, 16, 150, 100}};
    for (const Row &row : rows) {
        SCOPED_TRACE(
            QString("%1x%2 q%3").arg(row.width).arg(row.height).arg(row.quality).toStdString());
        const QImage picture = image_tools::patternImage(row.width, row.height);
        cDIBSection section;
        section.CreateFromPicture(picture);
        const QString path = folder.file("still.jpg");
        ui::DialogSeam::clear();
        ASSERT_TRUE(SaveDibToJpeg(section, path, row.quality));
        // A successful write raises no message box.
        EXPECT_TRUE(ui::DialogSeam::shown().empty());
        EXPECT_EQ(image_tools::probeStream(path),
                  QString("mjpeg %1 %2").arg(row.width).arg(row.height));
        EXPECT_EQ(djpeg(path), cjpegReference(picture, row.qualityUsed, folder.path()));
    }
}

// Here the two files must agree byte for byte, so both writers have to encode the same pixels with
// the same settings, whatever the format of the picture passed in.
TEST(SaveImageToJpeg, WritesTheSameFileAsTheSectionOfThePicture) {
    TempFolder folder;
    struct Row {
        int width, height;
        QImage::Format format;
    };
    // The formats differ in bytes per pixel and in having an alpha channel; the writer has to
    // bring them to the same colours as the section does.
    const Row rows[] = {{1, 1, QImage::Format_RGB32},
                        {641, 9, QImage::Format_RGB32},
                        {33, 17, QImage::Format_ARGB32},
                        {30, 20, QImage::Format_RGB888}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " " << row.format);
        const QImage picture =
            image_tools::patternImage(row.width, row.height).convertToFormat(row.format);
        cDIBSection section;
        section.CreateFromPicture(picture);
        ui::DialogSeam::clear();
        ASSERT_TRUE(SaveDibToJpeg(section, folder.file("section.jpg"), 85));
        ASSERT_TRUE(SaveImageToJpeg(picture, folder.file("image.jpg"), 85));
        EXPECT_TRUE(ui::DialogSeam::shown().empty());
        const QByteArray written = testing_support::readFile(folder.file("image.jpg"));
        // Two unreadable or empty files could compare equal, so the content is required first.
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(written, testing_support::readFile(folder.file("section.jpg")));
        EXPECT_EQ(djpeg(folder.file("image.jpg")), cjpegReference(picture, 85, folder.path()));
    }
    // A picture with nothing in it is refused, and says so.
    ui::DialogSeam::clear();
    // Queues the answer to the box the refusal raises, as nobody is there to press a button.
    ui::DialogSeam::push(ui::vbOK);
    EXPECT_FALSE(SaveImageToJpeg(QImage(), folder.file("nothing.jpg"), 85));
    EXPECT_FALSE(QFile::exists(folder.file("nothing.jpg")));
    EXPECT_EQ(ui::DialogSeam::shown().size(), 1u);
}

// The failures tried are a path in a folder that does not exist, a path that is itself a folder,
// and a section without a picture. Each returns false and raises a box; no file may appear for the
// empty section.
TEST(SaveDibToJpeg, TellsOfAFailedWrite) {
    TempFolder folder;
    ui::setApplicationTitle("Video Morvanel 2003");
    cDIBSection section;
    section.CreateFromPicture(image_tools::patternImage(8, 8));

    for (const QString &path : {folder.file("missing/still.jpg"), folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        EXPECT_FALSE(SaveDibToJpeg(section, path, 90));
        // Stops the test if no box was shown, since the next lines read through this result.
        ASSERT_TRUE(ui::DialogSeam::lastShown());
        EXPECT_EQ(ui::DialogSeam::lastShown()->text, "Failed to save to JPG");
        EXPECT_EQ(ui::DialogSeam::lastShown()->title, "Video Morvanel 2003");
    }

    cDIBSection empty;
    ui::DialogSeam::clear();
    ui::DialogSeam::push(ui::vbOK);
    EXPECT_FALSE(SaveDibToJpeg(empty, folder.file("empty.jpg"), 90));
    EXPECT_FALSE(QFile::exists(folder.file("empty.jpg")));
    EXPECT_EQ(ui::DialogSeam::shown().size(), 1u);
}
