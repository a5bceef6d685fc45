// The picture box keeps its picture apart from what is drawn on it, and prints text line by
// line from its drawing position.
#include "platform/picturebox/PictureBox.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

QImage filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

int pixelsOf(const QImage &image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

} // namespace

TEST(PictureBox, TakesThePictureSizeAndKeepsThePictureApartFromTheDrawing) {
    PictureBox box;
    box.setPicture(filled(64, 32, qRgb(0, 0, 0)));
    EXPECT_EQ(box.width(), 64);
    EXPECT_EQ(box.WidthTwips(), 64 * 15);
    EXPECT_EQ(box.HeightTwips(), 32 * 15);

    box.ForeColor = 0x0000FF; // red, in the programs' colour order
    box.Print("WWW");
    EXPECT_GT(pixelsOf(box.Image(), qRgb(255, 0, 0)), 0);
    EXPECT_EQ(pixelsOf(box.Picture(), qRgb(255, 0, 0)), 0);

    box.Cls();
    EXPECT_EQ(pixelsOf(box.Image(), qRgb(255, 0, 0)), 0);
    EXPECT_EQ(box.CurrentX, 0);
    EXPECT_EQ(box.CurrentY, 0);
}

TEST(PictureBox, PrintsLineByLineAndMeasuresEveryLine) {
    PictureBox box;
    box.setPicture(filled(200, 100, qRgb(0, 0, 0)));
    const QFontMetricsF metrics(box.font());
    const float line = float(metrics.height());
    EXPECT_FLOAT_EQ(box.TextHeight("one"), line);
    EXPECT_FLOAT_EQ(box.TextHeight("one\r\ntwo\nthree"), 3 * line);
    EXPECT_FLOAT_EQ(box.TextWidth("a\r\nwider line"), box.TextWidth("wider line"));

    box.CurrentX = 50;
    box.CurrentY = 10;
    box.Print("first\r\nsecond");
    EXPECT_EQ(box.CurrentX, 0);
    EXPECT_FLOAT_EQ(box.CurrentY, 10 + 2 * line);
}

// The box paints only what changed, straight from its drawing: what shows on the screen is
// the drawing, text included, after a new picture, a print and a clear back to the picture.
TEST(PictureBox, ShowsItsDrawingAfterEveryChange) {
    PictureBox box;
    box.setPicture(filled(120, 60, qRgb(10, 20, 30)));
    box.show();
    const auto shown = [&box] {
        return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), box.Image());

    box.ForeColor = 0x00FF00;
    box.CurrentX = 30;
    box.CurrentY = 20;
    box.Print("Mg");
    EXPECT_EQ(shown(), box.Image());
    EXPECT_GT(pixelsOf(shown(), qRgb(0, 255, 0)), 0);

    box.setPicture(box.Image()); // the drawing becomes the picture, as a save makes it
    box.Cls();
    EXPECT_EQ(shown(), box.Image());
    EXPECT_GT(pixelsOf(shown(), qRgb(0, 255, 0)), 0);

    box.setPicture(filled(120, 60, qRgb(200, 100, 0)));
    EXPECT_EQ(shown(), box.Image());
    EXPECT_EQ(pixelsOf(shown(), qRgb(200, 100, 0)), 120 * 60);
}
