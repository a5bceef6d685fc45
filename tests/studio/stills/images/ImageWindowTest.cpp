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
#include "tests/studio/support/StudioFixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>

using namespace studio;
using ui::DialogSeam;

namespace {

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
    window->ResetPicture->setPicture(window->MasterImage->Image());
    window->setWindowTitle("Untitled");
    window->Show();
    return window;
}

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
    EXPECT_EQ(narrow->subWindow()->width(), 240);
    const int gap = narrow->MasterImage->y() - narrow->Mastertoolbar->sizeHint().height();
    EXPECT_EQ(gap, 10);
    EXPECT_EQ(narrow->MasterImage->x(), (narrow->width() - 100) / 2);

    Image *wide = imageWindowWith(solid(400, 60, Qt::red));
    EXPECT_EQ(wide->subWindow()->width(), 400 + 40 + frameWidth(wide));
    EXPECT_EQ(wide->MasterImage->x(), 20);

    // Minimised, the window keeps its sizes when activated.
    wide->subWindow()->showMinimized();
    const QSize minimised = wide->subWindow()->size();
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
    EXPECT_EQ(ui::mousePointer(window), ui::vbDefault);

    window->Mastertoolbar->clickMenu("effects", 14); // Reset Image
    EXPECT_EQ(window->MasterImage->Image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(window->progressText().isEmpty());

    // The face of the effects button does the same.
    DialogSeam::push(folder.file("card.bmp"));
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
    EXPECT_EQ(window->windowTitle(), "Untitled");
    EXPECT_EQ(window->MasterImage->Image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(ui::mousePointer(window), ui::vbDefault);

    // A cancelled dialog changes nothing.
    DialogSeam::pushCancel();
    window->Mastertoolbar->click("open");
    EXPECT_EQ(window->windowTitle(), "Untitled");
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
    const QImage back = image_tools::decodeWithFfmpeg(folder.file("still.bmp"));
    EXPECT_EQ(back.pixelColor(5, 7), window->MasterImage->Image().pixelColor(5, 7));
}

TEST_F(ImageWindowTest, EffectsChangeTheDisplayedImageAndSavesUseIt) {
    Image *window = imageWindowWith(solid(30, 20, QColor(0, 128, 255)));
    window->Mastertoolbar->clickMenu("effects", 5); // Negative Image
    EXPECT_EQ(window->MasterImage->Image().pixelColor(3, 4), QColor(255, 127, 0));
    EXPECT_TRUE(window->progressText().isEmpty());
    EXPECT_EQ(ui::mousePointer(&Master::instance()), ui::vbDefault);
    window->Mastertoolbar->clickMenu("effects", 4); // Greyscale accumulates on the negative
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
    for (int entry : {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 14}) {
        SCOPED_TRACE(entry);
        window->Mastertoolbar->clickMenu("effects", entry);
        EXPECT_EQ(ui::mousePointer(&Master::instance()), ui::vbDefault);
        EXPECT_TRUE(window->progressText().isEmpty());
    }
}

TEST_F(ImageWindowTest, PrintingPutsTheDisplayedImageOnAPage) {
    Image *window = imageWindowWith(image_tools::patternImage(64, 48));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("printed.pdf"));
    ASSERT_TRUE(window->PrintImage(printer));
    EXPECT_TRUE(testing_support::readFile(folder.file("printed.pdf")).startsWith("%PDF"));
    // Without a printer the command says so and the studio goes on.
    if (QPrinterInfo::defaultPrinter().isNull()) {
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
    EXPECT_EQ(preview.subWindow()->size(), QSize(340, 260) + frame);
    EXPECT_EQ(preview.MasterImage->pos(), QPoint(8, 10));
    preview.MasterImage->setPicture(solid(100, 50, Qt::red));
    EXPECT_EQ(preview.subWindow()->size(), QSize(340, 260) + frame);
    MultiImage::unload();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(MultiImage::loaded());
}
