// Gallery: the thumbnails of every BMP and JPEG picture of the image archive folder
// (IMAGE/PATH of the settings tree of the program that shows it: "VELSTRO" for the webcam
// program, "Nidora" for the baby monitor), each with its file name and date; a double click
// opens the picture in the image viewer. A skinned window: no system title bar, a caption
// strip of its own, resizable from its edges and dragged by its surface.
//
// Get_Pictures fills it one file at a time, letting events run between files, so the user can
// close, resize or open pictures while it loads. Each item carries its own thumbnail, decoded
// at thumbnail size; a file that cannot be read gets the placeholder. The loop holds the
// window by QPointer: closing the window during the loading ends it cleanly.
#pragma once

#include "platform/ui/ImageList.h"

#include <QWidget>

class PictureBox;
class QLabel;
class QListWidget;
namespace ui {
class Toolbar;
}

class Gallery : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize ThumbnailSize{100, 80};
    static constexpr QSize SmallestSize{250, 200};

    // A gallery over the settings tree of application; it deletes itself when closed.
    explicit Gallery(const QString &application, QWidget *parent = nullptr);

    // Shows the gallery and fills it afresh from the archive folder; returns when the last
    // file is in, loading was stopped or the window went. While a filling is under way it
    // only brings the window forward.
    void Get_Pictures();

    // The thumbnail of a picture file: decoded straight at thumbnail size, or nothing when
    // the file is no readable picture.
    static QImage thumbnailOf(const QString &path);

    ui::ImageList Bank16x16;
    ui::Toolbar *CaptionToolbar;
    PictureBox *CaptionPicture;
    QListWidget *MasterControls; // one item per file, its full path under Qt::UserRole
    QLabel *FootNote;

    bool Loading = false;
    bool StopLoading = false;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList refreshFileList(QString &folder) const;
    void addPicture(const QString &folder, const QString &fileName);
    void Form_Resize();
    void CaptionToolbar_ButtonClick(const QString &key);
    void MasterControls_DblClick();

    QString application_;
    bool closed_ = false;
};
