#include "common/gallery/Gallery.h"

#include "common/gallery/ImageView.h"
#include "common/gallery/SkinnedFrame.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/DateTimeText.h"
#include "platform/basic/Twips.h"
#include "platform/jpeg/JpegDecoder.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/Folders.h"
#include "platform/ui/MousePointer.h"
#include "platform/ui/Toolbar.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int DesignWidthTwips = 5850;
constexpr int DesignHeightTwips = 5145;
const QString Title = QStringLiteral("Image Gallery");

int borderPixels(int metric) {
    return static_cast<int>(windowsapi::ScreenMetricTwips(metric)) / basic::TwipsPerPixel;
}

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// The system's general date and time: the short date, then the time unless it is midnight.
QString generalDateTimeText(const QDateTime &when) {
    const QString date = basic::shortDateText(when.date());
    if (when.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + basic::longTimeText(when.time());
}

// An item whose picture is decoded only when the list asks for it, which it does for the
// items it draws.
class GalleryItem : public QListWidgetItem {
public:
    GalleryItem(const Gallery &gallery, const QString &text, const QString &path)
        : QListWidgetItem(text, nullptr, QListWidgetItem::UserType)
        , gallery_(gallery)
        , path_(path) {}

    QVariant data(int role) const override {
        // The list also draws items it has just taken in before it has placed them: only
        // an item in view is worth a decode.
        if (role == Qt::DecorationRole)
            return gallery_.inView(*this) ? gallery_.shownThumbnail(path_)
                                          : gallery_.keptThumbnail(path_);
        if (role == Qt::UserRole) return path_;
        return QListWidgetItem::data(role);
    }

private:
    const Gallery &gallery_;
    QString path_;
};

// A JPEG the decoder does not take (CMYK colours, say) goes to the image reader, which holds
// no decoder's memory to a limit: only when even a whole-picture decode of it stays small.
constexpr qint64 LargestPixelsForTheImageReader = 16'000'000;

// Any other picture (a BMP, say), read whole and scaled by the image reader once its stated
// size is one the program takes.
QImage readerDecode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (!ImageView::isUsableSize(reader.size())) return {};
    reader.setScaledSize(Gallery::ThumbnailSize);
    return reader.read();
}

} // namespace

Gallery::Gallery(const QString &application, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , Bank16x16(SkinnedFrame::captionImages())
    , CaptionToolbar(new ui::Toolbar(this))
    , CaptionPicture(new PictureBox)
    , MasterControls(new QListWidget(this))
    , FootNote(new QLabel(this))
    , application_(application) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Title); // the task bar's text; the window shows no title bar
    setMinimumSize(SmallestSize);
    CaptionToolbar->setImageList(&Bank16x16);
    CaptionToolbar->setIconSize(QSize(12, 10));
    CaptionToolbar->addPlaceholder(QStringLiteral("space"), CaptionPicture);
    CaptionToolbar->addButton(QStringLiteral("maxres"), QString(), ui::ButtonStyle::Default,
                              QStringLiteral("maximize"));
    CaptionToolbar->addButton(QStringLiteral("close"), QString(), ui::ButtonStyle::Default,
                              QStringLiteral("close"));
    CaptionToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        CaptionToolbar_ButtonClick(button.Key());
    };
    CaptionPicture->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    CaptionPicture->setFixedHeight(CaptionToolbar->sizeHint().height() - 4);

    MasterControls->setViewMode(QListView::IconMode);
    MasterControls->setIconSize(ThumbnailSize);
    MasterControls->setResizeMode(QListView::Adjust);
    MasterControls->setMovement(QListView::Static);
    MasterControls->setUniformItemSizes(true);
    MasterControls->setWordWrap(true);
    connect(MasterControls, &QListWidget::itemDoubleClicked, this,
            [this] { MasterControls_DblClick(); });

    new SkinnedFrame(this, {CaptionPicture});
    resize(basic::twipsToPixels(DesignWidthTwips), basic::twipsToPixels(DesignHeightTwips));
}

QImage Gallery::thumbnailOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QImage thumbnail;
    if (const std::optional<jpeg::PictureSize> stated = ImageView::statedJpegSize(bytes)) {
        // Refused on what its header states, before a byte of it is decoded.
        if (!jpeg::withinLimits(*stated, ImageView::PictureLimits)) return {};
        // Decoded straight at a scale barely larger than the thumbnail.
        thumbnail = ImageView::decodeJpegCovering(bytes, *stated, ThumbnailSize);
        if (thumbnail.isNull() &&
            qint64{stated->width} * stated->height <= LargestPixelsForTheImageReader)
            thumbnail = readerDecode(bytes);
    } else {
        thumbnail = readerDecode(bytes);
    }
    if (thumbnail.isNull()) return {};
    if (thumbnail.size() != ThumbnailSize)
        thumbnail =
            thumbnail.scaled(ThumbnailSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return thumbnail;
}

bool Gallery::inView(const QListWidgetItem &item) const {
    return MasterControls->visualItemRect(&item).intersects(MasterControls->viewport()->rect());
}

QImage Gallery::keptThumbnail(const QString &path) const {
    if (const QImage *kept = thumbnails_.object(path)) return *kept;
    static const QImage notYetShown = ImageView::placeholderPicture(ThumbnailSize);
    return notYetShown;
}

QImage Gallery::shownThumbnail(const QString &path) const {
    if (const QImage *kept = thumbnails_.object(path)) return *kept;
    QImage thumbnail = thumbnailOf(path);
    if (thumbnail.isNull()) thumbnail = ImageView::placeholderPicture(ThumbnailSize);
    ++thumbnailsDecoded_;
    // 24-bit pixels, turned into a screen picture only while the item is painted.
    auto *kept = new QImage(thumbnail.convertToFormat(QImage::Format_RGB888));
    const QImage shown = *kept;
    thumbnails_.insert(path, kept);
    return shown;
}

// True once the items reach past the bottom of the list's view.
bool Gallery::screenFilled() const {
    const int count = MasterControls->count();
    if (count == 0) return false;
    const QRect last = MasterControls->visualItemRect(MasterControls->item(count - 1));
    return last.bottom() >= MasterControls->viewport()->height();
}

void Gallery::showFirstScreen() {
    MasterControls->viewport()->repaint();
    Q_EMIT FirstScreenShown();
}

void Gallery::Get_Pictures() {
    const QPointer<Gallery> self(this);
    // Closing deletes the window only once control is back in the event loop: until then
    // the loop must see the close by itself.
    const auto gone = [&] { return !self || closed_; };
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    letPendingEventsRun();
    if (gone() || Loading) return;

    MasterControls->clear();
    thumbnails_.clear();
    QString folder;
    const QStringList files = refreshFileList(folder);
    letPendingEventsRun();
    if (gone()) return;
    FootNote->setText(QStringLiteral("Loading Images..."));
    letPendingEventsRun();
    if (gone()) return;
    Form_Resize();
    letPendingEventsRun();
    if (gone()) return;

    // A stop asked for as the last filling ended, after its last look at the request, was
    // meant for that filling: left standing it would cut this one short after its first file.
    StopLoading = false;
    Loading = true;
    ui::setMousePointer(MasterControls, ui::vbHourglass);
    const qsizetype n = files.size();
    bool firstScreenShown = false;
    // Until the first screen is full the events run after every file, so each item shows as
    // it comes; after that a pass of the events (a redraw of the list among them) comes at
    // most every EventPassMs, or a week of archive pictures would spend minutes redrawing.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto letEventsRun = [&] {
        if (firstScreenShown && sinceEvents.elapsed() < EventPassMs) return;
        letPendingEventsRun();
        sinceEvents.restart();
    };
    for (qsizetype i = 1; i <= n; ++i) {
        letEventsRun();
        if (gone()) return;
        const QString &fileName = files[i - 1];
        FootNote->setText(QStringLiteral("Loading %1... (%2 of %3)").arg(fileName).arg(i).arg(n));
        addPicture(folder, fileName);
        if (!firstScreenShown && screenFilled()) {
            firstScreenShown = true;
            showFirstScreen();
            if (gone()) return;
        }
        letEventsRun();
        if (gone()) return;
        if (StopLoading) {
            StopLoading = false;
            break;
        }
        letEventsRun();
        if (gone()) return;
    }
    Loading = false;
    ui::setMousePointer(MasterControls, ui::vbDefault);
    FootNote->clear();
    if (!firstScreenShown) showFirstScreen();
}

// The BMP and JPEG files of the archive folder, sorted by name, extensions in any case.
QStringList Gallery::refreshFileList(QString &folder) const {
    folder = shell::nativePath(programsettings::ReadSetting(
        application_, QStringLiteral("IMAGE"), QStringLiteral("PATH"), QDir::currentPath()));
    // Each name is folded to lower case once, not at every comparison of the sort.
    QDirIterator entries(
        folder, {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
        QDir::Files);
    std::vector<std::pair<QString, QString>> byFoldedName;
    while (entries.hasNext()) {
        entries.next();
        QString name = entries.fileName();
        byFoldedName.emplace_back(name.toLower(), std::move(name));
    }
    std::sort(byFoldedName.begin(), byFoldedName.end());
    QStringList names;
    names.reserve(static_cast<qsizetype>(byFoldedName.size()));
    for (auto &[folded, name] : byFoldedName)
        names.push_back(std::move(name));
    return names;
}

void Gallery::addPicture(const QString &folder, const QString &fileName) {
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + fileName
                                                           : folder + QLatin1Char('/') + fileName;
    const QString text =
        fileName + QLatin1Char('\n') + generalDateTimeText(QFileInfo(path).lastModified());
    MasterControls->addItem(new GalleryItem(*this, text, path));
}

void Gallery::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Gallery::closeEvent(QCloseEvent *event) {
    closed_ = true;
    QWidget::closeEvent(event);
}

void Gallery::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

// A size too small for a control leaves that control as it was; the smallest window is kept
// by the window's minimum size.
void Gallery::Form_Resize() {
    if (isMinimized()) return;
    const int bx = borderPixels(windowsapi::SM_CXBORDER);
    const int by = borderPixels(windowsapi::SM_CYBORDER);
    const int listTop = CaptionToolbar->height() + 4;
    const int listLeft = 10;
    const QSize listSize(width() - 2 * listLeft - 8 * bx, height() - 2 * listTop - 7 * by);
    if (!listSize.isEmpty())
        MasterControls->setGeometry(QRect(QPoint(listLeft, listTop), listSize));
    FootNote->setGeometry(listLeft, MasterControls->geometry().bottom() + 1 + 2,
                          MasterControls->width(), FootNote->sizeHint().height());
    const int toolbarWidth = width() - 8 * bx;
    if (toolbarWidth > 0) CaptionToolbar->setGeometry(0, 2, toolbarWidth, CaptionToolbar->height());
    const int closeWidth = CaptionToolbar->button(QStringLiteral("close")).geometry().width();
    const int captionWidth = CaptionToolbar->width() - 2 * closeWidth - 2 * listLeft;
    if (captionWidth > 0) CaptionPicture->setFixedWidth(captionWidth);
    CaptionPicture->Cls();
    CaptionPicture->CurrentX = 5;
    CaptionPicture->CurrentY = 0;
    CaptionPicture->Print(QStringLiteral(" Image Gallery"));
    CaptionPicture->update();
}

void Gallery::CaptionToolbar_ButtonClick(const QString &key) {
    if (key == QLatin1String("maxres")) {
        ui::ToolbarButton &button = CaptionToolbar->button(key);
        if (isMaximized()) {
            showNormal();
            button.setImage(QStringLiteral("maximize"));
        } else {
            showMaximized();
            button.setImage(QStringLiteral("restore"));
        }
    } else if (key == QLatin1String("close")) {
        if (Loading)
            StopLoading = true;
        else
            close();
    }
}

void Gallery::MasterControls_DblClick() {
    if (MasterControls->count() == 0) return;
    const QListWidgetItem *selected = MasterControls->currentItem();
    if (!selected) return;
    const QString key = selected->data(Qt::UserRole).toString();
    if (key.isEmpty()) return;
    // The viewer goes with the gallery should the gallery be closed under it.
    auto *viewer = new ImageView(this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->Tag = key;
    viewer->exec();
}
