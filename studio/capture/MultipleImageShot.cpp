#include "studio/capture/MultipleImageShot.h"

#include "platform/basic/Numeric.h"
#include "platform/capture/DibFile.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/stills/JpegOutput.h"
#include "studio/stills/MultiImage.h"
#include "studio/stills/TextStamp.h"
#include "studio/upload/FTPImage.h"
#include "studio/window/Master.h"
#include "studio/window/StampControls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace studio {
namespace {

enum Output : int {
    MovieFile = 0,
    NumberedBmp = 1,
    NumberedJpeg = 2,
    SameBmp = 3,
    SameJpeg = 4,
    Clipboard = 5,
};

bool running = false;

Master &master() {
    return Master::instance();
}

QString stemOf(const QString &fileName) {
    const qsizetype fileStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < fileStart ? fileName : fileName.left(dot);
}

// A numbered file of an earlier series is never overwritten: the shot takes the next number
// that has no file, before its status and its stamp show the number.
void skipNumbersInUse() {
    const int output = master().MultipleImageMode->ListIndex();
    if (output != NumberedBmp && output != NumberedJpeg) return;
    while (QFileInfo::exists(ShotFileName(Globals.CaptureFileName, output, Globals.ImageCounter)))
        ++Globals.ImageCounter;
}

void stampPreview(PictureBox &picture) {
    Master &m = master();
    ui::Toolbar &stamps = *m.MultipleImageToolbar2;
    InsertTextOnImage(picture, stampFlag(stamps, "time"), Globals.StampTimeColor,
                      static_cast<StampPosition>(m.MultipleImageTimePosition->ListIndex()),
                      stampFlag(stamps, "date"), Globals.StampDateColor,
                      static_cast<StampPosition>(m.MultipleImageDatePosition->ListIndex()),
                      stampFlag(stamps, "text"), Globals.StampTextColor,
                      static_cast<StampPosition>(m.MultipleImageTextPosition->ListIndex()),
                      m.MultipleImageText->text());
}

// A file that cannot be written is told on the status line, like a failed JPEG, so a
// running series goes on with its next shot. The file is written whole or not at all: a full
// disk leaves the earlier file of that name as it was.
bool writeBmp(PictureBox &picture, const QString &fileName) {
    if (capture::saveDibFile(picture.Image(), fileName)) return true;
    master().StatusString->setCaption(QStringLiteral("Error writing ") + fileName);
    return false;
}

void takeShot() {
    Master &m = master();
    Globals.ImageCounter += 1;
    skipNumbersInUse();
    m.StatusString->setCaption(QStringLiteral("Image no.") +
                               basic::numberText(Globals.ImageCounter, basic::SignSpace::With));
    if (m.MultipleImageMode->ListIndex() == MovieFile) {
        VideoScreen::instance().CaptureSingle();
        return;
    }
    VideoScreen::instance().ImageOnClipboard();
    const int shotNumber = Globals.ImageCounter;
    QPointer<MultiImage> previewWindow = &MultiImage::instance();
    previewWindow->MasterImage->setPicture(clipboard::frame(clipboard::Target::FrameSlot));
    clipboard::clear(clipboard::Target::FrameSlot);
    previewWindow->MasterImage->setAutoRedraw(true);
    QCoreApplication::processEvents();
    // A stop (or a new start) of the series while events ran resets the count and closes
    // the preview: the shot then belongs to no series and is dropped.
    if (Globals.ImageCounter != shotNumber || !previewWindow || !MultiImage::loaded()) return;
    MultiImage &preview = *previewWindow;
    PictureBox &picture = *preview.MasterImage;
    const int output = m.MultipleImageMode->ListIndex();
    const bool writesFile = output >= NumberedBmp && output <= SameJpeg;
    const QString fileName =
        writesFile ? ShotFileName(Globals.CaptureFileName, output, Globals.ImageCounter)
                   : QString();
    const QString caption = output == Clipboard ? QStringLiteral("Clipboard")
                            : writesFile        ? fileName
                                                : QStringLiteral("Untitled ");
    // "Untitled " stands while the shot is stamped and written. A caption that would only
    // change to it and back to the same name (an overwritten file, the clipboard) is left as
    // it is: nothing but a failure's message box is drawn in between, and the title bar is
    // not measured and redrawn at every shot for nothing.
    if (preview.windowTitle() != caption) preview.setWindowTitle(QStringLiteral("Untitled "));
    preview.Show();
    stampPreview(picture);

    if (output == Clipboard) {
        clipboard::clear(clipboard::Target::Desktop);
        clipboard::setFrame(picture.Image(), clipboard::Target::Desktop);
        preview.setWindowTitle(caption);
        return;
    }
    if (!writesFile) return;
    bool written = false;
    if (output == NumberedJpeg || output == SameJpeg) {
        written = SaveImageAsJpeg(picture, fileName);
    } else {
        m.StatusString->setCaption((output == NumberedBmp ? QStringLiteral("Writing... ")
                                                          : QStringLiteral("Refresh... ")) +
                                   fileName);
        written = writeBmp(picture, fileName);
    }
    preview.setWindowTitle(caption);
    // A shot that wrote no file has nothing to send, and the upload's end would clear the
    // status line that tells the user so.
    if (written && m.MultipleImageToolbar->button(QStringLiteral("ftp")).down())
        UploadImageByFtp(fileName, fileName);
}

} // namespace

QString ShotFileName(const QString &captureFileName, int output, int imageNumber) {
    const QString stem = stemOf(captureFileName);
    const QString extension = output == NumberedBmp || output == SameBmp ? QStringLiteral(".bmp")
                                                                         : QStringLiteral(".jpg");
    if (output == NumberedBmp || output == NumberedJpeg)
        return stem + QStringLiteral("%1").arg(imageNumber, 5, 10, QLatin1Char('0')) + extension;
    return stem + extension;
}

void ShootMultipleImage() {
    if (running) return;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    takeShot();
}

void UploadImageByFtp(const QString &localPath, const QString &remoteName) {
    FTPImage &upload = FTPImage::instance();
    upload.UploadFilePath = localPath;
    upload.UploadRemoteName = remoteName;
    upload.exec();
}

} // namespace studio
