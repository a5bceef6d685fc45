// The picture control the programs draw stills on: a picture, a persistent drawing made of
// the picture and whatever was printed or painted on it (what the save steps read), a
// current drawing position, a drawing colour and a font for printing text. Scale unit:
// the pixel; the outer size is also given in twips, as the stamp positions use it.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // Loads the picture, sizes the box to it, and starts the drawing afresh from it.
    void setPicture(const QImage &picture);
    const QImage &Picture() const { return picture_; }

    // The persistent drawing; painting onto it (a DIB section's PaintPicture) draws on the
    // box, as the box's device context would.
    QImage &Image() { return image_; }
    const QImage &Image() const { return image_; }
    QImage &hDC() { return image_; }

    // The drawing always persists here (a back buffer); the flag is kept for the callers
    // that switch it, and tells whether the box repaints from its drawing.
    void setAutoRedraw(bool on) { autoRedraw_ = on; }
    bool AutoRedraw() const { return autoRedraw_; }

    // Back to the picture alone, drawing position 0, 0.
    void Cls();

    float CurrentX = 0;
    float CurrentY = 0;
    // The drawing colour, 32-bit RGB with red in the low byte.
    uint32_t ForeColor = 0;
    // The fill of a box without picture, same encoding.
    uint32_t BackColor = 0xFFFFFF;
    // Off: printed text sits on a box of BackColor just large enough for it.
    bool FontTransparent = true;

    // Size of a text in the box's font, in pixels; line breaks make more lines.
    float TextWidth(const QString &text) const;
    float TextHeight(const QString &text) const;
    // Prints the text at the current position in the drawing colour, on the box's BackColor
    // when FontTransparent is off; the position then moves to the start of the line below.
    void Print(const QString &text);

    // Outer size in twips.
    int WidthTwips() const;
    int HeightTwips() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage blankDrawing(QSize size) const;

    QImage picture_;
    QImage image_;
    bool autoRedraw_ = false;
};
