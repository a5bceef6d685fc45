// ImageView: the image viewer the gallery opens modally on a double-clicked thumbnail. A
// skinned window (no system title bar, resizable from its edges, dragged by its caption strip)
// whose caption shows the picture's full path, the picture stretched over the rest of the
// window. The picture is read from the path in Tag each time the viewer becomes active; one
// that cannot be read, or whose stated size is beyond what the program takes, shows the
// placeholder.
#pragma once

#include "platform/jpeg/JpegDecoder.h"
#include "platform/ui/ImageList.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <optional>

class PictureBox;
class QLabel;
namespace ui {
class Toolbar;
}

class ImageView : public QDialog {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    // The picture shown when a file cannot be read, also the gallery's thumbnail for one.
    static QImage placeholderPicture(QSize size);

    // The largest pictures the viewer and the gallery take: a few hundred bytes of a file can
    // state a picture of gigabytes, and a larger one is refused on its stated size before it
    // is decoded. A JPEG's thumbnail may also take no more of the decoder's own memory.
    static constexpr jpeg::DecodeLimits PictureLimits{16384, 100'000'000, 128 * 1024 * 1024};
    static bool isUsableSize(QSize stated);
    // The size a JPEG's header states; nothing for bytes that are no JPEG.
    static std::optional<jpeg::PictureSize> statedJpegSize(const QByteArray &bytes);
    // A JPEG of that stated size decoded by the program's own decoder at the smallest of its
    // scales that covers least; null when the decoder does not take it.
    static QImage decodeJpegCovering(const QByteArray &bytes, jpeg::PictureSize stated,
                                     QSize least);

    QString Tag; // the full path of the picture to show

    ui::ImageList Bank16x16;
    ui::Toolbar *CaptionToolbar;
    PictureBox *CaptionPicture;
    QLabel *imgSource;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Form_Resize();
    void Form_Activate();
    void readPicture();
    void CaptionToolbar_ButtonClick(const QString &key);

    bool readOnShow_ = false;
};
