#include "studio/movies/MovieViewer.h"

#include "common/dib/cDib.h"
#include "platform/avi/AviFileApi.h"
#include "platform/basic/EndRequest.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/DibFile.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MousePointer.h"
#include "studio/Main.h"
#include "studio/StudioGlobals.h"
#include "studio/movies/AVIFile32.h"
#include "studio/stills/Image.h"
#include "studio/stills/JpegOutput.h"
#include "studio/stills/MultiImage.h"
#include "studio/window/Master.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <cmath>

namespace studio {
namespace {

constexpr int TimerIntervalMs = 10;
constexpr int BandHeightPx = 28;
constexpr int PlayerGapPx = 8;      // between the band and the player
constexpr int BottomMarginPx = 20;  // below the player
constexpr int SideMarginsPx = 30;   // both sides of the player together
constexpr int ToolbarMarginPx = 20; // beside the toolbar when it is wider than the player
constexpr int PositionRightMarginPx = 20;
constexpr int UnitGapPx = 2;

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// At least `digits` digits, as the format "#00" or "#0000000" writes a whole number.
QString digits(double wholeNumber, int minimumDigits) {
    return QStringLiteral("%1").arg(static_cast<qlonglong>(wholeNumber), minimumDigits, 10,
                                    QLatin1Char('0'));
}

// Seconds cut off, not rounded: 125.7 seconds is 00:02:05.
QString clockText(double seconds) {
    const double hours = seconds / 3600;
    const double minutes = (hours - std::floor(hours)) * 60;
    const double wholeSeconds = std::floor((minutes - std::floor(minutes)) * 60);
    return digits(std::floor(hours), 2) + QLatin1Char(':') + digits(std::floor(minutes), 2) +
           QLatin1Char(':') + digits(wholeSeconds, 2);
}

// A number as the input box prompt shows it: 12 rather than 12.0.
QString numberText(double value) {
    return QString::number(value, 'g', 15);
}

} // namespace

MovieViewer::MovieViewer()
    : CoolBar1(new ui::CoolBar(this))
    , TopPic(new QWidget)
    , DisplayType{new QRadioButton(QStringLiteral("Time"), TopPic),
                  new QRadioButton(QStringLiteral("Frames"), TopPic)}
    , MovieInfo(new ui::Label(QStringLiteral("00:00:00.00 / 00:00:00.00"), TopPic))
    , Mastertoolbar(new ui::Toolbar(this))
    , Timer1(new ui::Timer(this, TimerIntervalMs, true))
    , movie(new media::MediaPlayer(this)) {
    setWindowTitle(QStringLiteral("Movie Window"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_MediaPlay));
    buildControls();
    buildToolbar();
}

MovieViewer::~MovieViewer() = default;

void MovieViewer::buildControls() {
    TopPic->setFixedHeight(BandHeightPx);
    CoolBar1->addBand(QStringLiteral("position"), TopPic, ui::BandRow::NewRow, BandHeightPx);
    DisplayType[0]->setChecked(true);
    for (int index = 0; index < 2; ++index)
        connect(DisplayType[index], &QRadioButton::clicked, this,
                [this, index] { DisplayType_Click(index); });
    MovieInfo->setToolTip(QStringLiteral("Position (Click here to jump to a specific frame)"));
    MovieInfo->setCursor(Qt::PointingHandCursor);
    MovieInfo->installEventFilter(this);
    TopPic->installEventFilter(this);
    movie->setToolTip(QStringLiteral("Alt+Enter to Fullscreen Mode"));
    Timer1->Tick = [this] { Timer1_Timer(); };
    connect(movie, &media::MediaPlayer::OpenStateChange, this, &MovieViewer::movie_OpenStateChange);
    connect(movie, &media::MediaPlayer::DisplayModeChange, this,
            &MovieViewer::movie_DisplayModeChange);
    connect(movie, &media::MediaPlayer::ReadyStateChange, this,
            &MovieViewer::movie_ReadyStateChange);
}

void MovieViewer::buildToolbar() {
    QStyle *style = QApplication::style();
    IconBank.add(QStringLiteral("codec"), style->standardIcon(QStyle::SP_BrowserReload));
    IconBank.add(QStringLiteral("extract"), style->standardIcon(QStyle::SP_DialogSaveButton));
    IconBank.add(QStringLiteral("extractall"), style->standardIcon(QStyle::SP_DirOpenIcon));
    Mastertoolbar->setImageList(&IconBank);
    Mastertoolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Mastertoolbar->addButton(QStringLiteral("recompress"), QStringLiteral("Recompress"),
                             ui::ButtonStyle::Default, QStringLiteral("codec"));
    Mastertoolbar->addButton(QStringLiteral("extractimg"), QStringLiteral("Extract Image"),
                             ui::ButtonStyle::Default, QStringLiteral("extract"));
    Mastertoolbar->addButton(QStringLiteral("extractall"), QStringLiteral("Extract All..."),
                             ui::ButtonStyle::Default, QStringLiteral("extractall"));
    Mastertoolbar->ButtonClick = [this](ui::ToolbarButton &b) { Mastertoolbar_ButtonClick(b); };
}

// There is no movie file library to set up here: the player and the movie tools open their
// files themselves.
void MovieViewer::Form_Load() {
    if (loaded_) return;
    loaded_ = true;
    placeInClientArea();
    basic::resumeNext([] { Globals.ViewerOpen = true; });
    basic::resumeNext([this] { movie->setDisplayMode(media::mpTime); });
    basic::resumeNext([this] { movie->Stop(); });
    letPendingEventsRun();
    letPendingEventsRun();
    if (Globals.AutoPlay == QLatin1String("1"))
        basic::resumeNext([this] { movie->setAutoStart(true); });
    FitWindowToMovie();
}

// The frame around the form can be measured only once its child window shows; a movie that
// never becomes ready (no picture, not a movie) gets no later fit, and its window would stay
// too small to show the player's message.
void MovieViewer::Show() {
    Form_Load();
    showAsActiveChild();
    FitWindowToMovie();
}

// A recompression disables the window; closing it then would pull the movie from under it.
// The timer and the player stop either way.
bool MovieViewer::QueryUnload() {
    const bool refused = !isEnabled();
    basic::resumeNext([this] { Timer1->setEnabled(false); });
    basic::resumeNext([this] { movie->Stop(); });
    return !refused;
}

// Only the disabled viewers are asked: the others go with the main window, and a studio that
// stays open (the user answers No) keeps them playing.
bool MovieViewer::AllViewersAgreeToClose() {
    bool agreed = true;
    for (QMdiSubWindow *child : Master::instance().ClientArea->subWindowList())
        if (auto *viewer = qobject_cast<MovieViewer *>(child->widget());
            viewer && !viewer->isEnabled())
            agreed = viewer->QueryUnload() && agreed;
    return agreed;
}

void MovieViewer::closeEvent(QCloseEvent *event) {
    if (!QueryUnload()) {
        event->ignore();
        return;
    }
    forgetDefaultInstance();
    ChildForm::closeEvent(event);
}

void MovieViewer::resizeEvent(QResizeEvent *) {
    Mastertoolbar->setGeometry(0, 0, width(), Mastertoolbar->sizeHint().height());
    CoolBar1->setGeometry(0, Mastertoolbar->height(), width(), CoolBar1->sizeHint().height());
}

bool MovieViewer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == TopPic && event->type() == QEvent::Resize)
        TopPic_Resize();
    else if (watched == MovieInfo && event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        MovieInfo_Click();
    return ChildForm::eventFilter(watched, event);
}

void MovieViewer::Mastertoolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString key = button.Key();
    if (key == QLatin1String("recompress"))
        RecompressFile();
    else if (key == QLatin1String("extractimg"))
        ExtractCurrentFrame();
    else if (key == QLatin1String("extractall"))
        ExtractAllFrames();
}

void MovieViewer::DisplayType_Click(int index) {
    DisplayType[static_cast<size_t>(index)]->setChecked(true);
    movie->setDisplayMode(index);
    TopPic_Resize();
}

QString MovieViewer::PositionText(std::int32_t displayMode, double current, double total) {
    if (displayMode == media::mpFrames)
        return digits(std::floor(current), 8) + QStringLiteral(" / ") +
               digits(std::floor(total), 7);
    return clockText(current) + QStringLiteral(" / ") + clockText(total);
}

void MovieViewer::Timer1_Timer() {
    basic::resumeNext([this] {
        MovieInfo->setCaption(
            PositionText(movie->DisplayMode(), movie->CurrentPosition(), movie->Duration()));
    });
}

// Only in frames mode: a time position has no frame number to jump to.
void MovieViewer::MovieInfo_Click() {
    if (movie->DisplayMode() != media::mpFrames) return;
    basic::resumeNext([this] {
        const double current = movie->CurrentPosition();
        const double total = movie->Duration();
        const QString answer = ui::InputBox(
            QStringLiteral("Current Frame is ") + numberText(current) + QStringLiteral(" of ") +
                numberText(total) + QStringLiteral("\n\rEnter the frame number:"),
            ui::applicationTitle() + QStringLiteral(" Go to frame..."));
        if (answer.isEmpty()) return;
        movie->setCurrentPosition(basic::toInt32(basic::numericValue(answer)));
    });
}

void MovieViewer::TopPic_Resize() {
    basic::resumeNext([this] {
        letPendingEventsRun();
        // Wide enough for any position text from the start, whatever it shows while opening.
        const QFontMetrics metrics = MovieInfo->fontMetrics();
        MovieInfo->setMinimumWidth(
            std::max(metrics.horizontalAdvance(QStringLiteral("00:00:00.00 / 00:00:00.00")),
                     metrics.horizontalAdvance(QStringLiteral("00000000 / 0000000"))) +
            2 * MovieInfo->margin());
        MovieInfo->adjustSize();
        for (QRadioButton *unit : DisplayType)
            unit->adjustSize();
        const int height = TopPic->height();
        MovieInfo->move(TopPic->width() - MovieInfo->width() - PositionRightMarginPx,
                        (height - MovieInfo->height()) / 2);
        const int unitTop = (height - DisplayType[0]->height()) / 2;
        DisplayType[0]->move(0, unitTop);
        DisplayType[1]->move(DisplayType[0]->x() + DisplayType[0]->width() + UnitGapPx, unitTop);
    });
}

// The window wraps the player: the band above, a margin below and at the sides, never
// narrower than the toolbar.
void MovieViewer::FitWindowToMovie() {
    QMdiSubWindow *child = subWindow();
    const QSize frame = child ? child->size() - size() : QSize();
    const QSize player = movie->size();
    const int bandBottom = Mastertoolbar->sizeHint().height() + CoolBar1->sizeHint().height();
    int clientWidth = player.width() + SideMarginsPx;
    const int toolbarWidth = Mastertoolbar->sizeHint().width();
    if (clientWidth < toolbarWidth) clientWidth = toolbarWidth + ToolbarMarginPx;
    const int clientHeight = bandBottom + PlayerGapPx + player.height() + BottomMarginPx;
    if (child && child->isVisible() && !child->isMinimized() && !child->isMaximized()) {
        child->resize(clientWidth + frame.width(), clientHeight + frame.height());
        moveIntoSight();
    } else if (!child || child->isHidden())
        resize(clientWidth, clientHeight);
    movie->move((clientWidth - player.width()) / 2, bandBottom + PlayerGapPx);
    TopPic_Resize();
}

void MovieViewer::movie_OpenStateChange(int, int) {
    MovieInfo->setCaption(QStringLiteral("Openning..."));
}

void MovieViewer::movie_DisplayModeChange() {
    letPendingEventsRun();
    FitWindowToMovie();
    letPendingEventsRun();
}

void MovieViewer::movie_ReadyStateChange(int state) {
    if (state != media::mpReadyStateComplete) return;
    FitWindowToMovie();
    letPendingEventsRun();
    FitWindowToMovie();
}

namespace {

// A name less its last four characters (its extension, normally).
QString withoutExtension(const QString &name) {
    return name.left(std::max<qsizetype>(0, name.size() - 4));
}

// The sound goes beside the movie under the movie's name: only its extension differs.
QString soundFileFor(const QString &movieName) {
    const QFileInfo movie(movieName);
    if (movie.suffix().isEmpty()) return movieName + QStringLiteral(".wav");
    return movieName.left(movieName.size() - movie.suffix().size()) + QStringLiteral("wav");
}

bool isSameFile(const QString &a, const QString &b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The status line goes with the studio: what the stopped recompression kept is told where a
// session's end leaves its words.
void tellStoppedByTheEnd(const QString &outputName) {
    qWarning("The recompression stopped as the studio ends: %s is finished with the frames "
             "written so far.",
             qUtf8Printable(outputName));
}

} // namespace

// Writes the movie's video through a compressor the user chooses into a new AVI file, and its
// sound, if any, into a WAV file beside it.
void MovieViewer::RecompressFile() {
    Master &m = Master::instance();
    movie->Stop();
    const QString source = movie->FileName();
    avi::PAVIFILE file = nullptr;
    avi::PAVISTREAM video = nullptr;
    avi::PAVISTREAM sound = nullptr;
    avi::PAVISTREAM compressed = nullptr;
    avi::AVICOMPRESSOPTIONS options;
    avi::AVICOMPRESSOPTIONS *optionList[] = {&options};
    QString outputName;
    const auto recompress = [&]() -> avi::HRESULT {
        if (const avi::HRESULT opened = avi::AVIFileOpen(&file, source, avi::OF_SHARE_DENY_WRITE))
            return opened;
        avi::AVIFILEINFO info;
        if (const avi::HRESULT read = avi::AVIFileInfo(file, &info, sizeof info)) return read;
        const bool hasSound = info.dwStreams == 2;
        if (hasSound) {
            if (const avi::HRESULT got =
                    avi::AVIFileGetStream(file, &sound, avi::streamtypeAUDIO, 0))
                return got;
        }
        if (const avi::HRESULT got = avi::AVIFileGetStream(file, &video, avi::streamtypeVIDEO, 0))
            return got;
        ui::CommonDialog &dialog = m.MasterDialog;
        dialog.DialogTitle = QStringLiteral("Save Recompressed AVI...");
        dialog.FileName = withoutExtension(source);
        dialog.Filter = QStringLiteral("Movie File (*.avi)|*.avi");
        // The offered name is the source's without its extension: accepted as it stands, the
        // movie is still an AVI file.
        dialog.DefaultExt = QStringLiteral("avi");
        bool chosen = true;
        try {
            dialog.ShowSave();
        } catch (const basic::RuntimeError &) {
            chosen = false;
        }
        dialog.DefaultExt.clear();
        if (!chosen) return avi::AVIERR_OK;
        outputName = dialog.FileName;
        const QString soundName = soundFileFor(outputName);
        letPendingEventsRun();
        // Writing over the movie being read would destroy it before it is read.
        if (isSameFile(outputName, source) || (hasSound && isSameFile(soundName, source)))
            return avi::AVIERR_FILEOPEN;
        if (avi::AVISaveOptions(this,
                                avi::ICMF_CHOOSE_KEYFRAME | avi::ICMF_CHOOSE_DATARATE |
                                    avi::ICMF_CHOOSE_PREVIEW,
                                1, &video, optionList) != 1)
            return avi::AVIERR_OK;
        ui::setMousePointer(&m, ui::vbHourglass);
        m.AllControls(false);
        setEnabled(false);
        letPendingEventsRun();
        if (const avi::HRESULT made = avi::AVIMakeCompressedStream(&compressed, video, &options)) {
            avi::AVISaveOptionsFree(1, optionList);
            return made;
        }
        SaveCancelled = false;
        avi::HRESULT result =
            avi::AVISaveV(outputName, nullptr, SaveProgressCallback, 1, &compressed, optionList);
        // A stopped save writes no sound for a movie it did not finish.
        if (hasSound && result != avi::AVIERR_USERABORT) {
            const avi::HRESULT soundResult =
                avi::AVISaveV(soundName, nullptr, SaveProgressCallback, 1, &sound, nullptr);
            if (result == avi::AVIERR_OK) result = soundResult;
        }
        if (result == avi::AVIERR_USERABORT) {
            m.StatusString->setCaption(QStringLiteral("Cancelled."));
            ui::setMousePointer(&m, ui::vbDefault);
            return result;
        }
        m.StatusString->setCaption(QStringLiteral("Recompressed"));
        avi::AVISaveOptionsFree(1, optionList);
        ui::setMousePointer(&m, ui::vbDefault);
        movie->Stop();
        movie->setFileName(outputName);
        setWindowTitle(dialog.FileTitle());
        return result;
    };
    const avi::HRESULT code = recompress();
    if (compressed) avi::AVIStreamRelease(compressed);
    if (video) avi::AVIStreamRelease(video);
    if (sound) avi::AVIStreamRelease(sound);
    if (file) avi::AVIFileRelease(file);
    if (code != avi::AVIERR_OK && code != avi::AVIERR_USERABORT)
        m.StatusString->setCaption(QStringLiteral("Error Recompressing ") + outputName);
    ui::setMousePointer(&m, ui::vbDefault);
    m.AllControls(true);
    setEnabled(true);
    if (basic::endRequested()) {
        if (code == avi::AVIERR_USERABORT) tellStoppedByTheEnd(outputName);
        // The end of the session was refused while the movie was written (the disabled viewer
        // keeps the main window open); it is taken up now that the recompression is over.
        QTimer::singleShot(0, qApp, EndSession);
        return;
    }
    letPendingEventsRun();
}

namespace {

// The viewer's movie opened for reading frames as 24-bit bitmaps; released with the object.
struct MovieFrames {
    avi::PAVIFILE file = nullptr;
    avi::PAVISTREAM video = nullptr;
    avi::PGETFRAME reader = nullptr;
    std::int32_t first = 0;
    std::int32_t length = 0;
    std::size_t frameBytes = 0;

    MovieFrames() = default;
    MovieFrames(const MovieFrames &) = delete;
    MovieFrames &operator=(const MovieFrames &) = delete;
    ~MovieFrames() {
        if (reader) avi::AVIStreamGetFrameClose(reader);
        if (video) avi::AVIStreamRelease(video);
        if (file) avi::AVIFileRelease(file);
    }

    // The failing call's code; 0 with no reader when the movie has no frames to give.
    avi::HRESULT open(const QString &source) {
        if (const avi::HRESULT opened = avi::AVIFileOpen(&file, source, avi::OF_SHARE_DENY_WRITE))
            return opened;
        if (const avi::HRESULT got = avi::AVIFileGetStream(file, &video, avi::streamtypeVIDEO, 0))
            return got;
        first = avi::AVIStreamStart(video);
        length = avi::AVIStreamLength(video);
        avi::AVIFILEINFO fileInfo;
        if (const avi::HRESULT read = avi::AVIFileInfo(file, &fileInfo, sizeof fileInfo))
            return read;
        avi::AVISTREAMINFO streamInfo;
        if (const avi::HRESULT read = avi::AVIStreamInfo(video, &streamInfo, sizeof streamInfo))
            return read;
        if (first == -1 || length == -1) return avi::AVIERR_OK;
        BITMAPINFOHEADER wanted;
        wanted.biSize = 40;
        wanted.biWidth = streamInfo.rcFrame.right - streamInfo.rcFrame.left;
        wanted.biHeight = streamInfo.rcFrame.bottom - streamInfo.rcFrame.top;
        wanted.biPlanes = 1;
        wanted.biBitCount = 24;
        wanted.biSizeImage = static_cast<std::uint32_t>(((3 * wanted.biWidth + 3) & ~3) *
                                                        std::max(0, wanted.biHeight));
        frameBytes = 40 + wanted.biSizeImage;
        reader = avi::AVIStreamGetFrameOpen(video, &wanted);
        return avi::AVIERR_OK;
    }

    enum class Shown { Yes, Unreadable, NotSaved };
    // Frame n into the box through the temporary frame file: Unreadable when the movie does
    // not give the frame, NotSaved when the temporary file cannot be written.
    Shown toPicture(std::int32_t n, PictureBox &box, const QString &tempFile) const {
        const auto *dib = static_cast<const std::uint8_t *>(avi::AVIStreamGetFrame(reader, n));
        cDib frame;
        if (!dib || !frame.CreateFromPackedDIBPointer(dib, frameBytes)) return Shown::Unreadable;
        if (!frame.WriteToFile(tempFile)) return Shown::NotSaved;
        box.setPicture(QImageReader(tempFile).read());
        return Shown::Yes;
    }
};

QString frameTempFile() {
    return Globals.AppFolder + QStringLiteral("temp.bmp");
}

QString savingFailure(std::int32_t frame, const QString &fileName) {
    return QStringLiteral("Error saving frame %1 to %2").arg(frame).arg(fileName);
}

QString endingOf(const QString &chosenName) {
    return chosenName.right(3).toLower();
}

// Frames are saved only under a name ending in .bmp or .jpg (in any case); under another name
// nothing would be written, which the user is told instead of "Done".
QString unsavableNameFailure(const QString &chosenName) {
    const QString ext = endingOf(chosenName);
    if (ext == QLatin1String("bmp") || ext == QLatin1String("jpg")) return {};
    return QStringLiteral("No frame saved: %1 ends in neither .bmp nor .jpg").arg(chosenName);
}

// Saves the preview's picture as frame n, in the format of the chosen name's ending (nothing
// for another ending); the status text of a failure, empty when all went well. A frame file is
// written whole or not at all, so one that does not fit leaves an earlier file of its name as
// it was.
QString saveExtractedFrame(MultiImage &preview, std::int32_t n, const QString &chosenName) {
    const QString base = withoutExtension(chosenName);
    const QString ext = endingOf(chosenName);
    const QString numbered =
        base + QStringLiteral("_Frame_") + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
    if (ext == QLatin1String("bmp")) {
        preview.setWindowTitle(base + QStringLiteral("_Frame_%1.bmp").arg(n));
        const QString file = numbered + QStringLiteral(".bmp");
        if (!capture::saveDibFile(preview.MasterImage->Image(), file))
            return savingFailure(n, file);
    } else if (ext == QLatin1String("jpg")) {
        preview.setWindowTitle(base + QStringLiteral("_Frame_%1.jpg").arg(n));
        const QString file = numbered + QStringLiteral(".jpg");
        if (!SaveImageAsJpeg(*preview.MasterImage, file)) return savingFailure(n, file);
    }
    return {};
}

// The frame at the player's position, as the player counts frames; the end position gives
// the last frame.
std::int32_t currentFrameNumber(media::MediaPlayer &player) {
    const bool timeMode = player.DisplayMode() == media::mpTime;
    if (timeMode) {
        player.setDisplayMode(media::mpFrames);
        letPendingEventsRun();
    }
    std::int32_t n = basic::toInt32(player.CurrentPosition());
    if (n == player.Duration()) n -= 1;
    if (timeMode) player.setDisplayMode(media::mpTime);
    return n;
}

} // namespace

// Opens the frame at the player's position in a new image window.
void MovieViewer::ExtractCurrentFrame() {
    Master &m = Master::instance();
    ui::setMousePointer(this, ui::vbHourglass);
    ui::setMousePointer(&m, ui::vbHourglass);
    m.AllControls(true);
    movie->Pause();
    avi::HRESULT code = avi::AVIERR_OK;
    {
        MovieFrames frames;
        code = frames.open(movie->FileName());
        if (code == avi::AVIERR_OK && frames.reader) {
            const std::int32_t n = currentFrameNumber(*movie);
            QPointer<Image> window = new Image;
            window->Form_Load();
            const MovieFrames::Shown shown =
                frames.toPicture(n, *window->MasterImage, frameTempFile());
            if (shown == MovieFrames::Shown::NotSaved) code = avi::AVIERR_FILEWRITE;
            if (shown == MovieFrames::Shown::Yes) {
                window->MasterImage->setAutoRedraw(true);
                letPendingEventsRun();
                if (window) {
                    window->ResetPicture->setPicture(window->MasterImage->Image());
                    QFile::remove(frameTempFile());
                    window->MasterImage->setAutoRedraw(true);
                    window->setWindowTitle(withoutExtension(windowTitle()) +
                                           QStringLiteral("_Frame_") + QString::number(n));
                    window->Show();
                    m.StatusString->setCaption(QStringLiteral("Image Extracted"));
                }
            } else if (window) {
                window->close();
            }
        }
    }
    if (code != avi::AVIERR_OK)
        m.StatusString->setCaption(QStringLiteral("Error Extracting Image"));
    setEnabled(true);
    m.AllControls(true);
    ui::setMousePointer(this, ui::vbDefault);
    ui::setMousePointer(&m, ui::vbDefault);
}

// Writes every frame of the movie as a numbered BMP or JPEG file, by the chosen name's ending.
void MovieViewer::ExtractAllFrames() {
    Master &m = Master::instance();
    ui::setMousePointer(this, ui::vbHourglass);
    ui::setMousePointer(&m, ui::vbHourglass);
    setEnabled(true);
    m.AllControls(true);
    movie->Pause();
    ui::CommonDialog &dialog = m.MasterDialog;
    dialog.DialogTitle = QStringLiteral("Location to save images...");
    dialog.Filter = QStringLiteral("Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|");
    dialog.FileName = withoutExtension(dialog.FileName);
    avi::HRESULT code = avi::AVIERR_OK;
    QString failure; // the status text of a frame that could not be saved
    bool chosen = true;
    try {
        dialog.ShowSave();
    } catch (const basic::RuntimeError &) {
        chosen = false;
    }
    if (chosen) {
        // The frames are read from this window's movie while events run between them: closing
        // the window then would pull the movie from under the extraction. As during a
        // recompression, the disabled viewer refuses to close until the extraction is over.
        setEnabled(false);
        letPendingEventsRun();
        failure = unsavableNameFailure(dialog.FileName);
        MovieFrames frames;
        code = frames.open(movie->FileName());
        const std::int32_t last = frames.first + frames.length - 1;
        for (std::int32_t n = frames.first;
             code == avi::AVIERR_OK && failure.isEmpty() && frames.reader && n <= last; ++n) {
            // An end of the session stops it after the frame being saved: those saved stay.
            if (basic::endRequested()) {
                failure = n == frames.first
                              ? QStringLiteral("Stopped as the studio ends: no frame saved")
                              : QStringLiteral("Stopped as the studio ends: frames %1 to %2 saved")
                                    .arg(frames.first)
                                    .arg(n - 1);
                qWarning("%s", qUtf8Printable(failure));
                break;
            }
            MultiImage &preview = MultiImage::instance();
            const MovieFrames::Shown shown =
                frames.toPicture(n, *preview.MasterImage, frameTempFile());
            if (shown == MovieFrames::Shown::Unreadable) continue;
            if (shown == MovieFrames::Shown::NotSaved) {
                failure = savingFailure(n, frameTempFile());
                break;
            }
            failure = saveExtractedFrame(preview, n, dialog.FileName);
            if (!failure.isEmpty()) break;
            // "#" writes no digit for 0.
            const auto hashFormat = [](std::int32_t value) {
                return value == 0 ? QString() : QString::number(value);
            };
            m.StatusString->setCaption(QStringLiteral("Saving ") + hashFormat(n) +
                                       QStringLiteral(" of ") + hashFormat(last) +
                                       QStringLiteral(" frames"));
            letPendingEventsRun();
        }
    }
    // The frames saved before a failure stay; the user learns which one failed.
    if (!failure.isEmpty())
        m.StatusString->setCaption(failure);
    else
        m.StatusString->setCaption(code != avi::AVIERR_OK ? QStringLiteral("Error Extracting Image")
                                                          : QStringLiteral("Done"));
    QFile::remove(frameTempFile());
    MultiImage::unload();
    setEnabled(true);
    m.AllControls(true);
    ui::setMousePointer(this, ui::vbDefault);
    ui::setMousePointer(&m, ui::vbDefault);
    // The end of the session was refused while the frames were read (the disabled viewer keeps
    // the main window open); it is taken up now that the extraction is over.
    if (basic::endRequested()) QTimer::singleShot(0, qApp, EndSession);
}

} // namespace studio
