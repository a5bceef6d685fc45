#include "common/gallery/ImageView.h"

#include "common/gallery/SkinnedFrame.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/Twips.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Toolbar.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <optional>
#include <span>

namespace {

constexpr int DesignWidthTwips = 3885;
constexpr int DesignHeightTwips = 3300;

int borderPixels(int metric) {
    return static_cast<int>(windowsapi::ScreenMetricTwips(metric)) / basic::TwipsPerPixel;
}

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// What the caption toolbar needs beside its caption: the close button as it wants to be shown
// (once pushed out of sight its geometry is empty), the space between the two and the
// toolbar's own frame. A caption any wider puts the close button out of sight for good.
int roomBesideCaption(ui::Toolbar &toolbar) {
    const QWidget *close = toolbar.button(QStringLiteral("close")).widget();
    const QStyle *style = toolbar.style();
    const int margin = style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, &toolbar) +
                       style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, &toolbar);
    return (close ? close->sizeHint().width() : 0) + toolbar.layout()->spacing() + 2 * margin;
}

std::span<const uint8_t> byteSpan(const QByteArray &bytes) {
    return {reinterpret_cast<const uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// A JPEG goes to the program's own decoder, decoded no larger than the screen can show it: the
// image reader refuses any picture of more than some 33 megapixels, far below what the program
// takes. Another picture, or a JPEG that decoder does not take, goes to the reader.
QImage readPictureFile(const QString &path, QSize screenPixels) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (const std::optional<jpeg::PictureSize> stated = ImageView::statedJpegSize(bytes)) {
        if (!jpeg::withinLimits(*stated, ImageView::PictureLimits)) return {};
        const QSize least =
            screenPixels.isEmpty() ? QSize(stated->width, stated->height) : screenPixels;
        QImage picture = ImageView::decodeJpegCovering(bytes, *stated, least);
        if (!picture.isNull()) return picture;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return ImageView::isUsableSize(reader.size()) ? reader.read() : QImage();
}

} // namespace

ImageView::ImageView(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , Bank16x16(SkinnedFrame::captionImages())
    , CaptionToolbar(new ui::Toolbar(this))
    , CaptionPicture(new PictureBox)
    , imgSource(new QLabel(this)) {
    setModal(true);
    setWindowTitle(QStringLiteral("Image Viewer"));
    CaptionToolbar->setImageList(&Bank16x16);
    CaptionToolbar->setIconSize(QSize(12, 10));
    CaptionToolbar->addPlaceholder(QStringLiteral("space"), CaptionPicture);
    CaptionToolbar->addButton(QStringLiteral("close"), QString(), ui::ButtonStyle::Default,
                              QStringLiteral("close"));
    CaptionToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        CaptionToolbar_ButtonClick(button.Key());
    };
    QFont captionFont(QStringLiteral("Arial"), 9, QFont::Bold);
    CaptionPicture->setFont(captionFont);
    CaptionPicture->setFixedHeight(CaptionToolbar->sizeHint().height() - 4);
    imgSource->setScaledContents(true); // the picture takes the window's shape
    imgSource->setPixmap(QPixmap::fromImage(placeholderPicture(QSize(100, 80))));
    new SkinnedFrame(this, {CaptionPicture});
    resize(basic::twipsToPixels(DesignWidthTwips), basic::twipsToPixels(DesignHeightTwips));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QImage ImageView::placeholderPicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(192, 192, 192));
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.drawLine(picture.rect().topLeft(), picture.rect().bottomRight());
    painter.drawLine(picture.rect().topRight(), picture.rect().bottomLeft());
    return picture;
}

bool ImageView::isUsableSize(QSize stated) {
    return jpeg::withinLimits({stated.width(), stated.height()}, PictureLimits);
}

std::optional<jpeg::PictureSize> ImageView::statedJpegSize(const QByteArray &bytes) {
    return jpeg::statedSize(byteSpan(bytes));
}

QImage ImageView::decodeJpegCovering(const QByteArray &bytes, jpeg::PictureSize stated,
                                     QSize least) {
    const jpeg::PictureSize size = jpeg::sizeCovering(stated, {least.width(), least.height()});
    QImage picture(size.width, size.height, QImage::Format_RGB32);
    if (picture.isNull() ||
        !jpeg::decodeBgrx(byteSpan(bytes), size, picture.bits(),
                          static_cast<int>(picture.bytesPerLine()), PictureLimits))
        return {};
    return picture;
}

void ImageView::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    Form_Resize();
}

// A size too small for a control leaves that control as it was.
void ImageView::Form_Resize() {
    const int bx = borderPixels(windowsapi::SM_CXBORDER);
    imgSource->hide();
    const int toolbarWidth = width() - 8 * bx;
    if (toolbarWidth > 0) CaptionToolbar->setGeometry(0, 2, toolbarWidth, CaptionToolbar->height());
    const int captionWidth = CaptionToolbar->width() - roomBesideCaption(*CaptionToolbar) - 5;
    if (captionWidth > 0) CaptionPicture->setFixedWidth(captionWidth);
    CaptionPicture->Cls();
    CaptionPicture->CurrentX = 5;
    CaptionPicture->CurrentY = 0;
    CaptionPicture->Print(Tag + QStringLiteral("  "));
    CaptionPicture->update();
    const int top = CaptionToolbar->y() + CaptionToolbar->height();
    const QSize pictureSize(width() - 3, height() - CaptionToolbar->height() - 10);
    if (!pictureSize.isEmpty()) imgSource->setGeometry(QRect(QPoint(0, top), pictureSize));
    imgSource->show();
}

// Showing reads the picture at once, also where no window manager activates the viewer; the
// activation that follows a showing would read it a second time for nothing. Nothing here lets
// events run: a close handled before the modal loop starts would leave that loop running.
void ImageView::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    readOnShow_ = true;
    readPicture();
}

void ImageView::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    if (readOnShow_)
        readOnShow_ = false;
    else
        Form_Activate();
}

void ImageView::Form_Activate() {
    ui::setMousePointer(this, ui::vbHourglass);
    letPendingEventsRun();
    readPicture();
    ui::setMousePointer(this, ui::vbDefault);
    letPendingEventsRun();
}

void ImageView::readPicture() {
    imgSource->hide();
    const QScreen *shownOn = screen();
    const QImage picture =
        readPictureFile(Tag, shownOn ? shownOn->size() * shownOn->devicePixelRatio() : QSize());
    imgSource->setPixmap(
        QPixmap::fromImage(picture.isNull() ? placeholderPicture(QSize(100, 80)) : picture));
    imgSource->show();
}

void ImageView::CaptionToolbar_ButtonClick(const QString &key) {
    if (key == QLatin1String("close")) close();
}
