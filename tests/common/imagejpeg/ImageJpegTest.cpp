// The shared JPEG output of the webcam and the baby monitor: the picture box's drawing lands
// in the file in one step, a failure keeps the old file, and only a watched caller's failure
// raises a box.
#include "common/imagejpeg/ImageJpeg.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using testing_support::readFile;

namespace {

QImage solid(QColor colour) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

TEST(SaveImageAsJpeg, WritesTheDrawingAndLeavesNoWorkFile) {
    testing_support::TempFolder folder;
    PictureBox box;
    box.setPicture(solid(Qt::red));
    box.Image().fill(Qt::blue); // what was drawn is what is saved
    const QString file = folder.file(QStringLiteral("webcam.jpg"));
    ASSERT_TRUE(imagejpeg::SaveImageAsJpeg(box, file, 90, JpegFailureReport::Silent));
    const QImage written(file);
    ASSERT_EQ(written.size(), QSize(64, 48));
    EXPECT_GT(qBlue(written.pixel(10, 10)), 200);
    EXPECT_LT(qRed(written.pixel(10, 10)), 60);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("webcam.jpg")});
}

TEST(SaveImageAsJpeg, AFailureKeepsTheOldFileAndIsToldOnlyWhenAsked) {
    struct Row {
        JpegFailureReport report;
        std::size_t boxes;
    };
    for (const Row row :
         {Row{JpegFailureReport::Silent, 0}, Row{JpegFailureReport::MessageBox, 2}}) {
        SCOPED_TRACE(row.boxes);
        testing_support::TempFolder folder;
        const QString file = folder.file(QStringLiteral("webcam.jpg"));
        testing_support::writeFile(file, "the old picture");
        // A folder in the way of the work file fails the write as a full disk would.
        QDir().mkpath(imagejpeg::WorkFileName(file));
        PictureBox box;
        box.setPicture(solid(Qt::green));
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        ui::DialogSeam::push(ui::vbOK);
        EXPECT_FALSE(imagejpeg::SaveImageAsJpeg(box, file, 90, row.report));
        EXPECT_EQ(readFile(file), QByteArray("the old picture"));
        ASSERT_EQ(ui::DialogSeam::shown().size(), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(ui::DialogSeam::shown().back().text,
                      QStringLiteral("Error writing ") + file + QStringLiteral("JPEG File."));
        }
        ui::DialogSeam::clear();
    }
}
