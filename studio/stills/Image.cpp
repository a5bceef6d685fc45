#include "studio/stills/Image.h"

#include "platform/basic/RuntimeError.h"
#include "platform/capture/DibFile.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MousePointer.h"
#include "studio/stills/ImageEffects.h"
#include "studio/stills/JpegOutput.h"
#include "studio/stills/PictureFile.h"
#include "studio/window/Master.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStyle>
#include <QTime>
#include <algorithm>

namespace studio {
namespace {

constexpr int PictureGapPx = 10;    // between toolbar and picture
constexpr int SideMarginsPx = 40;   // both sides of the picture together
constexpr int MinimumWidthPx = 240; // of the whole window
constexpr int BottomMarginsPx = 20; // below and above the picture together

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// The hourglass on a form for as long as the command runs, however it ends.
class Hourglass {
public:
    explicit Hourglass(QWidget *form)
        : form_(form) {
        ui::setMousePointer(form_, ui::vbHourglass);
    }
    ~Hourglass() {
        if (form_) ui::setMousePointer(form_, ui::vbDefault);
    }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;

private:
    QPointer<QWidget> form_;
};

bool lastThreeAre(const QString &fileName, const char *extension) {
    return fileName.right(3).toLower() == QLatin1String(extension);
}

} // namespace

Image::Image()
    : Mastertoolbar(new ui::Toolbar(this))
    , ResetPicture(new PictureBox(this))
    , MasterImage(new PictureBox(this))
    , MasterStatus(new ui::StatusBar(this))
    , DialogBox(this) {
    DialogBox.CancelError = true;
    setBackgroundRole(QPalette::Dark); // the desktop's workspace colour
    setAutoFillBackground(true);
    ResetPicture->hide();
    MasterStatus->setSizeGripEnabled(false);
    MasterStatus->addPanel(QString(), ui::PanelSize::Spring, 0, ui::LongText::Fitted);
    // Over a picture taller than the window shows, the status line stays whole and readable.
    MasterStatus->setAutoFillBackground(true);
    MasterStatus->raise();
    buildToolbar();
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    layOutControls();
}

Image::~Image() = default;

void Image::buildToolbar() {
    QStyle *style = QApplication::style();
    ImageList1.add(QStringLiteral("open"), style->standardIcon(QStyle::SP_DialogOpenButton));
    ImageList1.add(QStringLiteral("save"), style->standardIcon(QStyle::SP_DialogSaveButton));
    ImageList1.add(QStringLiteral("clipboard"),
                   style->standardIcon(QStyle::SP_FileDialogContentsView));
    ImageList1.add(QStringLiteral("print"), style->standardIcon(QStyle::SP_DriveHDIcon));
    ImageList1.add(QStringLiteral("effects"), style->standardIcon(QStyle::SP_BrowserReload));
    Mastertoolbar->setImageList(&ImageList1);
    const auto button = [this](const char *key, const char *tip,
                               ui::ButtonStyle kind =
                                   ui::ButtonStyle::Default) -> ui::ToolbarButton & {
        ui::ToolbarButton &added = Mastertoolbar->addButton(QString::fromLatin1(key), QString(),
                                                            kind, QString::fromLatin1(key));
        added.setToolTipText(QString::fromLatin1(tip));
        return added;
    };
    button("open", "Open Image File");
    button("save", "Save Image");
    Mastertoolbar->addSeparatorButton();
    ui::ToolbarButton &effects = button("effects", "Image Effects", ui::ButtonStyle::DropDown);
    const std::pair<const char *, const char *> entries[] = {
        {"Flip Horizontal", "flip"},
        {"Flip Vertical", "mirror"},
        {"-", ""},
        {"Greyscale", "greyscale"},
        {"Negative Image", "negative"},
        {"-", ""},
        {"Soften", "soften"},
        {"Sharpen", "sharpen"},
        {"Diffuse", "diffuse"},
        {"Emboss", "emboss"},
        {"Lighting Effect", "lighting"},
        {"Solarize", "solarize"},
        {"-", ""},
        {"Reset Image", "reset"},
    };
    for (const auto &[text, key] : entries)
        effects.addMenu(QString::fromLatin1(text), QString::fromLatin1(key));
    Mastertoolbar->addSeparatorButton();
    button("clipboard", "Put on Clipboard");
    button("print", "Print Image");
    Mastertoolbar->ButtonClick = [this](ui::ToolbarButton &b) { Mastertoolbar_ButtonClick(b); };
    Mastertoolbar->ButtonMenuClick = [this](ui::ButtonMenu &m) {
        Mastertoolbar_ButtonMenuClick(m);
    };
}

void Image::Form_Load() {
    placeInClientArea();
}

void Image::Show() {
    Form_Load();
    showAsActiveChild();
}

void Image::closeEvent(QCloseEvent *event) {
    forgetDefaultInstance();
    ChildForm::closeEvent(event);
}

void Image::resizeEvent(QResizeEvent *event) {
    layOutControls();
    QWidget::resizeEvent(event);
}

// The lines of a message settle in the status line's own layout only when it next runs: it runs
// now, so the height asked for is that of the text shown.
int Image::statusLineHeight() const {
    MasterStatus->layout()->activate();
    return MasterStatus->sizeHint().height();
}

void Image::layOutControls() {
    const int toolbarHeight = Mastertoolbar->sizeHint().height();
    const int statusHeight = statusLineHeight();
    Mastertoolbar->setGeometry(0, 0, width(), toolbarHeight);
    MasterStatus->setGeometry(0, height() - statusHeight, width(), statusHeight);
}

void Image::ProgressMessage(const QString &text) {
    MasterStatus->Panels(1).setText(text);
    if (statusLineHeight() != MasterStatus->height()) {
        // A message too long for one line takes more: the window makes room for them.
        layOutControls();
        Form_Activate();
    }
    MasterStatus->repaint();
}

QString Image::progressText() const {
    return MasterStatus->Panels(1).Text();
}

// The window is a fixed frame around the picture: 10 pixels below the toolbar, 20 pixels
// of margin left and right, at least 240 pixels wide, the picture centred across. Where the
// client area in sight is smaller, the window takes what it has and shows the picture's
// top left part, its status line at the bottom in sight.
void Image::Form_Activate() {
    QMdiSubWindow *child = subWindow();
    if (!child || child->isMinimized() || child->isMaximized()) return;
    const int toolbarHeight = Mastertoolbar->sizeHint().height();
    const QSize frame = child->size() - size();
    const QSize picture = MasterImage->size();
    const int windowWidth =
        std::max(picture.width() + frame.width() + SideMarginsPx, MinimumWidthPx);
    // The status line's height at the width it is about to get: a long message takes lines.
    MasterStatus->resize(std::min(windowWidth, clientAreaInSight().width()) - frame.width(),
                         MasterStatus->height());
    const int statusHeight = statusLineHeight();
    const int windowHeight =
        toolbarHeight + statusHeight + picture.height() + frame.height() + BottomMarginsPx;
    const QSize given = fitChildWindow({windowWidth, windowHeight});
    const int clientWidth = given.width() - frame.width();
    MasterImage->move(std::max(0, (clientWidth - picture.width()) / 2),
                      toolbarHeight + PictureGapPx);
    layOutControls();
}

void Image::Mastertoolbar_ButtonClick(ui::ToolbarButton &button) {
    ProgressMessage(QString());
    const QString key = button.Key();
    if (key == QLatin1String("open"))
        OpenImageFile();
    else if (key == QLatin1String("save"))
        SaveImageFile();
    else if (key == QLatin1String("effects"))
        ResetImage();
    else if (key == QLatin1String("print"))
        PrintOnDefaultPrinter();
    else if (key == QLatin1String("clipboard"))
        PutOnClipboard();
}

// A file that is not a readable picture, or a BMP file whose headers do not fit it, leaves
// the window as it was and says so.
void Image::OpenImageFile() {
    DialogBox.Filter = QStringLiteral(
        "All files |*.bmp;*.jpg|Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|");
    if (basic::resumeNext([this] { DialogBox.ShowOpen(); }) != 0) return;
    Hourglass hourglass(this);
    const PictureFile file = ReadPictureFile(DialogBox.FileName);
    if (file.picture.isNull()) {
        ProgressMessage(QStringLiteral("Cannot read ") + DialogBox.FileTitle() +
                        QStringLiteral(": ") + file.failure);
        return;
    }
    MasterImage->Cls();
    MasterImage->setAutoRedraw(false);
    MasterImage->setPicture(file.picture);
    MasterImage->setAutoRedraw(true);
    letPendingEventsRun();
    setWindowTitle(DialogBox.FileTitle());
    Form_Activate();
}

// A name that ends in neither "bmp" nor "jpg" gets the extension of the file type chosen in
// the dialog, so a save always writes the picture somewhere the user can find it.
void Image::SaveImageFile() {
    DialogBox.Filter = QStringLiteral("JPEG Image File (*.jpg)|*.jpg|Bitmap File (*.bmp)|*.bmp");
    DialogBox.FileName = windowTitle();
    if (basic::resumeNext([this] { DialogBox.ShowSave(); }) != 0) return;
    Hourglass hourglass(this);
    QString fileName = DialogBox.FileName;
    if (!lastThreeAre(fileName, "bmp") && !lastThreeAre(fileName, "jpg"))
        fileName += DialogBox.FilterIndex == 2 ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    setWindowTitle(QFileInfo(fileName).fileName());
    if (!lastThreeAre(fileName, "bmp"))
        SaveImageAsJpeg(*MasterImage, fileName);
    else if (!capture::saveDibFile(MasterImage->Image(), fileName))
        ProgressMessage(QStringLiteral("Error writing ") + fileName);
}

void Image::ResetImage() {
    MasterImage->setPicture(ResetPicture->Picture());
}

void Image::PrintOnDefaultPrinter() {
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        ProgressMessage(QStringLiteral("No printer is set up."));
        return;
    }
    QPrinter printer(defaultPrinter);
    if (!PrintImage(printer)) ProgressMessage(QStringLiteral("The image could not be printed."));
}

// Pixel for pixel at the printer's resolution would be a stamp; the picture is printed at
// the screen size it has, shrunk only where the page is smaller.
bool Image::PrintImage(QPrinter &printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QImage &picture = MasterImage->Image();
    const double dotsPerPixel = printer.resolution() / double(std::max(1, logicalDpiX()));
    QSize size = (QSizeF(picture.size()) * dotsPerPixel).toSize();
    const QSize page = painter.viewport().size();
    if (size.width() > page.width() || size.height() > page.height())
        size.scale(page, Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return painter.end();
}

void Image::PutOnClipboard() {
    clipboard::clear(clipboard::Target::Desktop);
    clipboard::setFrame(MasterImage->Image(), clipboard::Target::Desktop);
    ProgressMessage(QStringLiteral("Image on Clipboard."));
}

// The hourglass goes and the work images are freed however the effect ends; an error then
// reaches the handler that reports it.
void Image::Mastertoolbar_ButtonMenuClick(ui::ButtonMenu &entry) {
    Hourglass hourglass(&Master::instance());
    ProgressMessage(QString());
    struct Release {
        Image *window;
        ~Release() {
            window->ReleaseWorkImages();
            window->ProgressMessage(QString());
        }
    } release{this};
    CreateWorkImages();
    const QString key = entry.Key;
    if (key == QLatin1String("flip"))
        FlipVertical();
    else if (key == QLatin1String("mirror"))
        FlipHorizontal();
    else if (key == QLatin1String("negative"))
        Inverting();
    else if (key == QLatin1String("greyscale"))
        Grayscaling();
    else if (key == QLatin1String("soften"))
        Softening();
    else if (key == QLatin1String("lighting"))
        Lighting();
    else if (key == QLatin1String("sharpen"))
        Sharpening();
    else if (key == QLatin1String("solarize"))
        Solarizing();
    else if (key == QLatin1String("diffuse"))
        Diffusing();
    else if (key == QLatin1String("emboss"))
        Embossing();
    else if (key == QLatin1String("reset"))
        ResetImage();
}

void Image::CreateWorkImages() {
    const QImage &drawing = MasterImage->Image();
    source_.ClearUp();
    target_.ClearUp();
    if (!source_.Create(drawing.width(), drawing.height()) ||
        !target_.Create(drawing.width(), drawing.height())) {
        ReleaseWorkImages();
        throw basic::RuntimeError(7, QStringLiteral("Out of memory"));
    }
    source_.LoadPictureBlt(drawing, 0, 0);
}

void Image::ReleaseWorkImages() {
    source_.ClearUp();
    target_.ClearUp();
}

// The frame every effect shares: the effect writes the target, which then becomes the
// displayed image and the input of the next effect.
void Image::runEffect(bool yieldFirst, const Effect &effect) {
    if (!source_.DIBSectionBitsPtr()) CreateWorkImages();
    if (yieldFirst) letPendingEventsRun();
    effect(source_, target_);
    target_.PaintPicture(MasterImage->Image(), 0, 0);
    MasterImage->update();
    source_.LoadPictureBlt(MasterImage->Image(), 0, 0);
}

namespace {
effects::ProgressMessage progressOf(Image *window) {
    return [window](const QString &text) { window->ProgressMessage(text); };
}
} // namespace

void Image::Grayscaling() {
    runEffect(false, [this](auto &s, auto &t) { effects::Grayscaling(s, t, progressOf(this)); });
}
void Image::FlipHorizontal() {
    runEffect(true, [this](auto &s, auto &t) { effects::FlipHorizontal(s, t, progressOf(this)); });
}
void Image::FlipVertical() {
    runEffect(true, [this](auto &s, auto &t) { effects::FlipVertical(s, t, progressOf(this)); });
}
void Image::Rotate(std::int16_t angleDegrees) {
    runEffect(true, [this, angleDegrees](auto &s, auto &t) {
        effects::Rotate(s, t, angleDegrees, progressOf(this));
    });
}
void Image::Inverting() {
    runEffect(true, [this](auto &s, auto &t) { effects::Inverting(s, t, progressOf(this)); });
}
void Image::Softening() {
    runEffect(false, [this](auto &s, auto &t) { effects::Softening(s, t, progressOf(this)); });
}
void Image::Lighting() {
    runEffect(false, [this](auto &s, auto &t) { effects::Lighting(s, t, progressOf(this)); });
}
void Image::Sharpening() {
    runEffect(false, [this](auto &s, auto &t) { effects::Sharpening(s, t, progressOf(this)); });
}
void Image::Solarizing() {
    runEffect(false, [this](auto &s, auto &t) { effects::Solarizing(s, t, progressOf(this)); });
}
void Image::Embossing() {
    runEffect(false, [this](auto &s, auto &t) { effects::Embossing(s, t, progressOf(this)); });
}
// Reseeded from the time of day at every run.
void Image::Diffusing() {
    const auto seed =
        static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
    runEffect(false,
              [this, seed](auto &s, auto &t) { effects::Diffusing(s, t, seed, progressOf(this)); });
}

} // namespace studio
