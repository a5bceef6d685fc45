// Gallery: the thumbnails of every BMP and JPEG picture of the image archive folder
// (IMAGE/PATH of the settings tree of the program that shows it: "VELSTRO" for the webcam
// program, "Nidora" for the baby monitor), each with its file name and date; a double click
// opens the picture in the image viewer. A skinned window: no system title bar, a caption
// strip of its own, resizable from its edges and dragged by its surface.
//
// Get_Pictures fills it one file at a time, letting events run between files, so the user can
// close, resize or open pictures while it loads. Each item carries its own thumbnail, decoded
// at the size shown when the item first comes into view and kept while it is one of the
// latest thousand shown, so an archive of tens of thousands of pictures costs the memory
// of a screenful; a file that cannot be read, or that states a picture larger than the
// program takes, gets the placeholder, and a thumbnail never costs more decoding than it
// needs. The loop holds the window by QPointer: closing the window during the loading ends it
// cleanly.
#pragma once

#include "platform/ui/ImageList.h"

#include <QCache>
#include <QImage>
#include <QWidget>

class PictureBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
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
    // the file is no readable picture or one beyond ImageView::PictureLimits.
    static QImage thumbnailOf(const QString &path);
    // The thumbnail an item in view shows: decoded on first demand, then kept among the
    // latest ThumbnailsKept ones asked for.
    QImage shownThumbnail(const QString &path) const;
    // What an item out of view shows: its kept thumbnail, else the placeholder.
    QImage keptThumbnail(const QString &path) const;
    bool inView(const QListWidgetItem &item) const;
    static constexpr int ThumbnailsKept = 1000;
    // Once the first screen is shown, the loading lets the events run this often.
    static constexpr int EventPassMs = 20;
    // How many thumbnails have been decoded since the window opened.
    int thumbnailsDecoded() const { return thumbnailsDecoded_; }

    ui::ImageList Bank16x16;
    ui::Toolbar *CaptionToolbar;
    PictureBox *CaptionPicture;
    QListWidget *MasterControls; // one item per file, its full path under Qt::UserRole
    QLabel *FootNote;

    bool Loading = false;
    bool StopLoading = false;

Q_SIGNALS:
    // The list has been drawn with every thumbnail in view: the first screen of a filling
    // (once per Get_Pictures, also when the folder holds fewer files than a screen).
    void FirstScreenShown();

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

    bool screenFilled() const;
    void showFirstScreen();

    QString application_;
    bool closed_ = false;
    mutable QCache<QString, QImage> thumbnails_{ThumbnailsKept};
    mutable int thumbnailsDecoded_ = 0;
};
