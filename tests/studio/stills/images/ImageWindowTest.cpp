/*
 * Drives the still-image window through its toolbar and checks what a user would see or find on
 * disk. A test builds a window with imageWindowWith, queues the dialog's answer in DialogSeam,
 * clicks a button, then reads the title, progress text, mouse pointer, displayed image or written
 * file. The queue must be filled before the click, because the click itself runs the dialog. Files
 * the window saves are read back with separate image tools, and malformed bitmaps are assembled
 * byte by byte from the header helpers.
 */
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MousePointer.h"
#include "studio/StudioGlobals.h"
#include "studio/stills/Image.h"
#include "studio/stills/MultiImage.h"
#include "studio/window/Master.h"
#include "tests/common/imagetools/ImageTools.h"
#include "tests/platform/capture/DiskLimits.h"
#include "tests/studio/support/StudioFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QtEndian>

using namespace studio;
using ui::DialogSeam;

namespace {

// QImage equality also compares the pixel format, so tests that match a whole image against this
// one convert the other side to RGB32 first.
QImage solid(int width, int height, QColor color) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

// A new image window holding the picture, shown, as the capture core makes one.
Image *imageWindowWith(const QImage &picture) {
    auto *window = new Image;
    window->Form_Load();
    window->MasterImage->setPicture(picture);
    window->MasterImage->setAutoRedraw(true);
    // Reset Image brings back what ResetPicture holds, so this has to follow the setPicture call
    // above; filled earlier, it would miss the picture the test handed in.
    window->ResetPicture->setPicture(window->MasterImage->Image());
    window->setWindowTitle("Untitled");
    window->Show();
    return window;
}

// A BMP file of the given headers and bytes: the information header's size is its first
// field, so a 12-byte one is the old OS/2 kind.
QByteArray bmpFile(const QByteArray &infoHeader, const QByteArray &table, const QByteArray &bits) {
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // Pixels start after the 14-byte file header, the information header and the colour table.
    // With a 40-byte header and a 16-byte table that is offset 70, and 8 bytes of pixels make a
    // file of 78. The size goes at byte 2 and the offset at byte 10, both little-endian.
    const qsizetype offBits = 14 + infoHeader.size() + table.size();
    qToLittleEndian<quint32>(quint32(offBits + bits.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(offBits), file.data() + 10);
    return file + infoHeader + table + bits;
}

// Bytes 24 to 39 stay zero, among them the count of colours used. Zero there means a full table,
// so an 8-bit picture promises 256 entries of four bytes. A positive height means the rows are
// stored from the bottom up.
QByteArray infoHeader(int width, int height, int bitCount, int compression, int imageBytes) {
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(width, info.data() + 4);
    qToLittleEndian<qint32>(height, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(quint16(bitCount), info.data() + 14);
    qToLittleEndian<quint32>(quint32(compression), info.data() + 16);
    qToLittleEndian<quint32>(quint32(imageBytes), info.data() + 20);
    return info;
}

// Width and height take 16 bits each here, and there are no compression or image size fields. At
// 24 bits a pixel no colour table is needed either.
QByteArray os2InfoHeader(int width, int height) {
    QByteArray info(12, '\0');
    qToLittleEndian<quint32>(12, info.data());
    qToLittleEndian<quint16>(quint16(width), info.data() + 4);
    qToLittleEndian<quint16>(quint16(height), info.data() + 6);
    qToLittleEndian<quint16>(1, info.data() + 8);
    qToLittleEndian<quint16>(24, info.data() + 10);
    return info;
}

// Both side borders together, taken from the MDI subwindow around the widget, so expectations hold
// whatever frame the style draws.
int frameWidth(Image *window) {
    return window->subWindow()->width() - window->width();
}

} // namespace

// A fresh main window for each test, shown, with the drivers the environment names.
class ImageWindowTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        Master::instance().show();
    }
};

TEST_F(ImageWindowTest, WindowFitsAroundThePictureAtLeast240PixelsWide) {
    Image *narrow = imageWindowWith(solid(100, 60, Qt::red));
    // The minimum applies to the outer width, frame included: 100 pixels of picture and 40 of
    // margin fall short of 240, so the minimum decides.
    EXPECT_EQ(narrow->subWindow()->width(), 240);
    const int gap = narrow->MasterImage->y() - narrow->Mastertoolbar->sizeHint().height();
    EXPECT_EQ(gap, 10);
    EXPECT_EQ(narrow->MasterImage->x(), (narrow->width() - 100) / 2);

    Image *wide = imageWindowWith(solid(400, 60, Qt::red));
    // Past the minimum, the inside is the picture plus 40, and the picture sits at (440 - 400) / 2
    // = 20.
    EXPECT_EQ(wide->subWindow()->width(), 400 + 40 + frameWidth(wide));
    EXPECT_EQ(wide->MasterImage->x(), 20);

    // Minimised, the window keeps its sizes when activated.
    wide->subWindow()->showMinimized();
    const QSize minimised = wide->subWindow()->size();
    // Fitting this picture would take 540 pixels plus the frame, so a refit during activation
    // would show up as a changed size.
    wide->MasterImage->setPicture(solid(500, 60, Qt::blue));
    wide->Form_Activate();
    EXPECT_EQ(wide->subWindow()->size(), minimised);
}

TEST_F(ImageWindowTest, OpenShowsTheFileAndResetReturnsToTheGivenPicture) {
    image_tools::makeTestBmp(folder.file("card.bmp"), 64, 48, "bgr24");
    Image *window = imageWindowWith(solid(32, 32, Qt::green));
    DialogSeam::push(folder.file("card.bmp"));
    window->Mastertoolbar->click("open");
    EXPECT_EQ(window->windowTitle(), "card.bmp");
    EXPECT_EQ(window->MasterImage->size(), QSize(64, 48));
    // The pointer must be back to the default once the command ends, on success and on failure
    // alike; the refusal tests check the same.
    EXPECT_EQ(ui::mousePointer(window), ui::vbDefault);

    window->Mastertoolbar->clickMenu("effects", 14); // Reset Image
    EXPECT_EQ(window->MasterImage->Image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(window->progressText().isEmpty());

    // The face of the effects button does the same.
    DialogSeam::push(folder.file("card.bmp"));
    // Opening the card again gives the button face something to undo: the picture goes from 64 by
    // 48 back to 32 by 32.
    window->Mastertoolbar->click("open");
    window->Mastertoolbar->click("effects");
    EXPECT_EQ(window->MasterImage->size(), QSize(32, 32));
}

TEST_F(ImageWindowTest, AnUnreadablePictureIsReportedAndTheWindowKeepsItsPicture) {
    testing_support::writeFile(folder.file("broken.jpg"), "not a picture at all");
    Image *window = imageWindowWith(solid(32, 32, Qt::green));
    DialogSeam::push(folder.file("broken.jpg"));
    window->Mastertoolbar->click("open");
    EXPECT_TRUE(window->progressText().startsWith("Cannot read broken.jpg"))
        << window->progressText().toStdString();
    // The title still being the old one shows that a failed open does not take over the file's
    // name.
    EXPECT_EQ(window->windowTitle(), "Untitled");
    EXPECT_EQ(window->MasterImage->Image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(ui::mousePointer(window), ui::vbDefault);

    // A cancelled dialog changes nothing.
    DialogSeam::pushCancel();
    window->Mastertoolbar->click("open");
    EXPECT_EQ(window->windowTitle(), "Untitled");
}

// A BMP file whose headers do not fit it is refused with a word on the status line, as the
// README promises: the window keeps its picture rather than show what memory held.
TEST_F(ImageWindowTest, ABitmapWhoseHeadersDoNotFitTheFileIsRefused) {
    image_tools::makeTestBmp(folder.file("whole.bmp"), 200, 150, "bgr24");
    const QByteArray whole = testing_support::readFile(folder.file("whole.bmp"));
    struct Row {
        const char *name;
        QByteArray bytes;
    };
    // Each row breaks a different promise. cut.bmp keeps its headers but only 27016 of 90054
    // bytes, so most pixels are missing. os2.bmp has all 24 bytes that 4 by 2 pixels need, so its
    // refusal is not about length. short-table.bmp has its 8 bytes of padded rows, but 16 bytes of
    // table where 256 colours need 1024.
    const Row rows[] = {
        {"cut.bmp", whole.left(whole.size() * 3 / 10)},
        {"os2.bmp", bmpFile(os2InfoHeader(4, 2), {}, QByteArray(24, '\x7F'))},
        {"short-table.bmp",
         bmpFile(infoHeader(2, 2, 8, 0, 8), QByteArray(16, '\0'), QByteArray(8, '\0'))},
    };
    // One window serves all the rows and the good file after them, so anything a refused file left
    // behind would show in a later check.
    Image *window = imageWindowWith(solid(32, 32, Qt::green));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        testing_support::writeFile(folder.file(r.name), r.bytes);
        DialogSeam::push(folder.file(r.name));
        window->Mastertoolbar->click("open");
        // The text after the colon is left open; only the file name and the fact that a reason
        // follows are fixed.
        EXPECT_TRUE(window->progressText().startsWith(QString("Cannot read ") + r.name + ": "))
            << window->progressText().toStdString();
        EXPECT_EQ(window->windowTitle(), "Untitled");
        EXPECT_EQ(window->MasterImage->Image().convertToFormat(QImage::Format_RGB32),
                  solid(32, 32, Qt::green));
        EXPECT_EQ(ui::mousePointer(window), ui::vbDefault);
    }
    // The same picture whole opens.
    DialogSeam::push(folder.file("whole.bmp"));
    window->Mastertoolbar->click("open");
    EXPECT_EQ(window->windowTitle(), "whole.bmp");
    // A BMP loses nothing, so the whole image can be compared exactly with an independent
    // decoder's result once both are in RGB888.
    EXPECT_EQ(window->MasterImage->Image().convertToFormat(QImage::Format_RGB888),
              image_tools::decodeWithFfmpeg(folder.file("whole.bmp")));
}

// A run-length bitmap may end before its last pixel; the pixels it leaves out show in its first
// colour, the same at every opening.
TEST_F(ImageWindowTest, PixelsARunLengthBitmapLeavesOutShowInItsFirstColour) {
    // Table entries are four bytes in the order blue, green, red, unused, so colour 7 has its red
    // at byte 7 * 4 + 2 = 30.
    QByteArray table(256 * 4, '\0');
    table[0] = 30; // blue, green, red of colour 0
    table[1] = 20;
    table[2] = 10;
    table[7 * 4 + 2] = char(200);                 // colour 7 is red
    // The length is given because the data holds a zero byte; without it the array would end after
    // the first two bytes and lose the end-of-bitmap mark.
    const QByteArray runs("\x04\x07\x00\x01", 4); // four pixels of colour 7, end of bitmap
    testing_support::writeFile(folder.file("runs.bmp"),
                               bmpFile(infoHeader(64, 64, 8, 1, runs.size()), table, runs));
    Image *window = imageWindowWith(solid(8, 8, Qt::green));
    QImage expected(64, 64, QImage::Format_RGB32);
    expected.fill(QColor(10, 20, 30));
    // Rows run from the bottom up, so the first four pixels in the file land at the left of row
    // 63, the lowest one.
    for (int x = 0; x < 4; ++x)
        expected.setPixelColor(x, 63, QColor(200, 0, 0));
    // Leftover memory could happen to look right once, so the file is opened twice and must match
    // both times.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        DialogSeam::push(folder.file("runs.bmp"));
        window->Mastertoolbar->click("open");
        ASSERT_EQ(window->windowTitle(), "runs.bmp");
        EXPECT_EQ(window->MasterImage->Image().convertToFormat(QImage::Format_RGB32), expected);
    }
}

// Saving a BMP over an earlier, smaller one on a full disk keeps the earlier one whole and
// says so.
TEST_F(ImageWindowTest, SavingABitmapOnAFullDiskKeepsTheFileItWouldReplace) {
    disk_limits::SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString kept = disk.file("kept.bmp");
    image_tools::makeTestBmp(kept, 100, 100, "bgr24");
    const QByteArray earlier = testing_support::readFile(kept);
    // 54 bytes of headers and 100 rows of 300 bytes. The replacement needs 90054 bytes, which an
    // otherwise empty disk of this size could take, so it is the filling below that makes the save
    // fail.
    ASSERT_EQ(earlier.size(), 30054);
    // The earlier file has to be in place before this, as nothing more can be written afterwards.
    disk.fillAll();
    Image *window = imageWindowWith(image_tools::patternImage(200, 150));
    DialogSeam::push(kept);
    window->Mastertoolbar->click("save");
    EXPECT_EQ(window->progressText(), "Error writing " + kept);
    EXPECT_EQ(testing_support::readFile(kept), earlier);
    // Hidden files are listed too, so a temporary file left by the failed save would be noticed
    // even under a dotted name.
    EXPECT_EQ(QDir(disk.file("")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "kept.bmp"}));
}

// The chosen name decides the format; a name without either extension gets the one of the
// file type chosen in the dialog.
TEST_F(ImageWindowTest, SaveWritesBmpOrJpegByTheNameOrTheChosenType) {
    struct Row {
        const char *chosen;
        int filterIndex;
        const char *written;
        const char *codec;
    };
    // A known extension beats the filter, whatever its case: still.bmp stays a bitmap with filter
    // 1, and still.JPG a JPEG with filter 2. Otherwise filter 1 adds .jpg and filter 2 adds .bmp.
    // The ending .jpeg does not count as known, so clip.jpeg becomes clip.jpeg.jpg.
    const Row rows[] = {
        {"still.bmp", 1, "still.bmp", "bmp"},       {"still.JPG", 2, "still.JPG", "mjpeg"},
        {"plain", 1, "plain.jpg", "mjpeg"},         {"plain2", 2, "plain2.bmp", "bmp"},
        {"clip.jpeg", 1, "clip.jpeg.jpg", "mjpeg"},
    };
    Globals.JpegQuality = 90;
    Image *window = imageWindowWith(image_tools::patternImage(40, 30));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.chosen);
        window->DialogBox.FilterIndex = r.filterIndex;
        DialogSeam::push(folder.file(r.chosen));
        window->Mastertoolbar->click("save");
        const QString written = folder.file(r.written);
        ASSERT_TRUE(QFileInfo::exists(written));
        EXPECT_EQ(image_tools::probeStream(written), QString(r.codec) + " 40 30");
        EXPECT_EQ(window->windowTitle(), r.written);
    }
    // Only the bitmap is compared by pixel value, since JPEG compression may shift colours.
    const QImage back = image_tools::decodeWithFfmpeg(folder.file("still.bmp"));
    EXPECT_EQ(back.pixelColor(5, 7), window->MasterImage->Image().pixelColor(5, 7));
}

TEST_F(ImageWindowTest, EffectsChangeTheDisplayedImageAndSavesUseIt) {
    Image *window = imageWindowWith(solid(30, 20, QColor(0, 128, 255)));
    window->Mastertoolbar->clickMenu("effects", 5); // Negative Image
    // Each channel becomes 255 minus itself: 0, 128, 255 turn into 255, 127, 0.
    EXPECT_EQ(window->MasterImage->Image().pixelColor(3, 4), QColor(255, 127, 0));
    EXPECT_TRUE(window->progressText().isEmpty());
    EXPECT_EQ(ui::mousePointer(&Master::instance()), ui::vbDefault);
    window->Mastertoolbar->clickMenu("effects", 4); // Greyscale accumulates on the negative
    // The plain mean fits this value: 255 + 127 + 0 is 382, and a third of that is 127 in whole
    // numbers. The usual brightness weights would give about 151.
    EXPECT_EQ(window->MasterImage->Image().pixelColor(3, 4), QColor(127, 127, 127));

    DialogSeam::push(folder.file("changed.bmp"));
    window->Mastertoolbar->click("save");
    EXPECT_EQ(image_tools::decodeWithFfmpeg(folder.file("changed.bmp")).pixelColor(3, 4),
              QColor(127, 127, 127));

    window->Mastertoolbar->click("clipboard");
    EXPECT_EQ(window->progressText(), "Image on Clipboard.");
    EXPECT_EQ(clipboard::frame(clipboard::Target::Desktop).pixelColor(3, 4), QColor(127, 127, 127));
}

TEST_F(ImageWindowTest, EveryEffectRunsOnAOnePixelWidePicture) {
    Image *window = imageWindowWith(solid(1, 9, QColor(10, 20, 30)));
    // A picture one pixel wide has no left or right neighbours, the edge case for effects that
    // look beside a pixel. The entries run on the same window, each on what the one before left,
    // with Reset Image last.
    for (int entry : {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 14}) {
        SCOPED_TRACE(entry);
        window->Mastertoolbar->clickMenu("effects", entry);
        EXPECT_EQ(ui::mousePointer(&Master::instance()), ui::vbDefault);
        EXPECT_TRUE(window->progressText().isEmpty());
    }
}

TEST_F(ImageWindowTest, PrintingPutsTheDisplayedImageOnAPage) {
    Image *window = imageWindowWith(image_tools::patternImage(64, 48));
    // Sending the output to a PDF file lets the printing path run on a machine with no printer.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("printed.pdf"));
    ASSERT_TRUE(window->PrintImage(printer));
    EXPECT_TRUE(testing_support::readFile(folder.file("printed.pdf")).startsWith("%PDF"));
    // Without a printer the command says so and the studio goes on.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        // The button is pressed only where no default printer exists, so a test run cannot send a
        // page to a real one.
        window->Mastertoolbar->click("print");
        EXPECT_EQ(window->progressText(), "No printer is set up.");
    }
}

TEST_F(ImageWindowTest, PreviewWindowFitsOnlyWhenActivated) {
    MultiImage &preview = MultiImage::instance();
    EXPECT_EQ(preview.windowTitle(), " ");
    EXPECT_TRUE(preview.subWindow()->isVisible());
    preview.MasterImage->setPicture(solid(320, 240, Qt::red));
    preview.Form_Activate();
    const QSize frame = preview.subWindow()->size() - preview.size();
    // Twenty pixels are added to the picture in each direction, 320 by 240 giving 340 by 260, with
    // the frame on top.
    EXPECT_EQ(preview.subWindow()->size(), QSize(340, 260) + frame);
    EXPECT_EQ(preview.MasterImage->pos(), QPoint(8, 10));
    preview.MasterImage->setPicture(solid(100, 50, Qt::red));
    // Setting a smaller picture does not resize the window; fitting waits for Form_Activate.
    EXPECT_EQ(preview.subWindow()->size(), QSize(340, 260) + frame);
    MultiImage::unload();
    // Deferred deletions normally wait for the event loop, which this test does not run, so they
    // are delivered by hand before asking whether the window is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(MultiImage::loaded());
}
