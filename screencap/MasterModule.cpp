#include "screencap/MasterModule.h"

#include "common/dib/BitmapHeaders.h"
#include "common/languageroutines/Languageroutines.h"
#include "platform/avi/Compressors.h"
#include "platform/basic/RuntimeError.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/DiskSpace.h"
#include "platform/ui/MessageBox.h"
#include "screencap/IntelJpegLibrary.h"
#include "screencap/MovieWriter.h"
#include "screencap/RecorderSettings.h"
#include "screencap/SavePicture.h"
#include "screencap/SetupForm.h"
#include "screencap/Splash.h"
#include "screencap/WindowsAPI.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace screencap {

RecorderState Recorder;

namespace {

// What the recording of one movie keeps beside the shared state.
struct MovieRecording {
    bool open = false;      // the AVI library was started for it
    bool confirmed = false; // the user answered OK: frames are being taken
    QString askedPath;      // the movie the setup window names
    QString moviePath;      // the name it takes: the asked one, or the next free numbered one
    QString partPath;
    std::uint32_t rate = 1;
    // Full frames are stored as 24-bit bitmaps; an encoder takes 32-bit ones as they come
    // from the screen.
    GrabPixels pixels = GrabPixels::Bgr24;
    QElapsedTimer clock; // started by the first frame: its time is the movie's 0
    std::int64_t lastSlot = -1;
    int framesWritten = 0;
};
MovieRecording movie;
MovieWriter writer;
// What the running image series has written.
struct SeriesRecording {
    QString lastFile;
    int picturesWritten = 0;
};
SeriesRecording series;

QString translated(const char *text) {
    return languageroutines::TranslateText(QString::fromUtf8(text));
}

const QString ProductName = QStringLiteral("Pemrick");

void failureBox(const QString &text) {
    ui::MsgBox(text, ui::vbExclamation, ProductName);
}

enum class MovieEnd { Keep, Discard };

void releaseMovie() {
    if (Recorder.AviStream) avi::AVIStreamRelease(Recorder.AviStream);
    Recorder.AviStream = nullptr;
    if (Recorder.CompressedStream) avi::AVIStreamRelease(Recorder.CompressedStream);
    Recorder.CompressedStream = nullptr;
}

bool nameIsTaken(const QString &path) {
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
}

// The asked name, then "screen1.avi", "screen2.avi" ... for "screen.avi".
QString numberedMovieName(const QString &asked, qint64 number) {
    return number == 0 ? asked : ImageSeriesName(asked, static_cast<double>(number));
}

// A name no movie has, nor a recording under way (its part file).
bool movieNameIsFree(const QString &name) {
    return !nameIsTaken(name) && !nameIsTaken(partPathOf(name));
}

// Gives the file the name unless a file has it already (EEXIST then); 0 when it took it.
int renameWithoutReplacing(const QString &from, const QString &to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename without replacing: a second link is refused the same
    // way where the name is taken.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // Nor links (FAT): the name is looked at first.
    if (nameIsTaken(to)) return EEXIST;
    return std::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// The movie's name: the asked one, or where a movie or a recording has it, the first free
// numbered one. Its part file is created in the same step as the name is chosen (a new file
// only), so two recordings never write one file and none replaces an earlier movie.
avi::HRESULT createMovieFile() {
    // A path that names no file (an emptied field, a folder) names no movie: nothing is
    // created, not even a hidden part file in the start folder.
    if (QFileInfo(movie.askedPath).fileName().isEmpty()) return avi::AVIERR_FILEOPEN;
    for (qint64 number = 0;; ++number) {
        const QString name = numberedMovieName(movie.askedPath, number);
        if (nameIsTaken(name)) continue;
        const avi::HRESULT created =
            avi::AVIFileOpen(&Recorder.MovieFile, partPathOf(name),
                             avi::OF_WRITE | avi::OF_CREATE | avi::OF_CREATE_NEW);
        if (created == avi::STG_E_FILEALREADYEXISTS) continue;
        if (created == avi::AVIERR_OK) {
            movie.moviePath = name;
            movie.partPath = partPathOf(name);
        }
        return created;
    }
}

// The finished movie takes its name, or, should a file have taken it meanwhile, the next free
// one: nothing is replaced. False when it keeps its part file's name.
bool nameFinishedMovie() {
    int refused = renameWithoutReplacing(movie.partPath, movie.moviePath);
    for (qint64 number = 1; refused == EEXIST; ++number) {
        const QString name = numberedMovieName(movie.askedPath, number);
        if (!movieNameIsFree(name)) continue;
        refused = renameWithoutReplacing(movie.partPath, name);
        if (refused == 0) movie.moviePath = name;
    }
    return refused == 0;
}

// The movie takes its real name once it holds frames the user asked for; otherwise the part
// file goes and an older movie stays as it was. What went wrong, for the user.
QString settleMovie(MovieEnd end, avi::HRESULT finished) {
    const bool keep = end == MovieEnd::Keep && movie.confirmed && movie.framesWritten > 0;
    if (!keep) {
        QFile::remove(movie.partPath);
        return {};
    }
    if (!nameFinishedMovie()) {
        movie.moviePath = movie.partPath;
        return translated("The movie could not take its name; it is kept as ") + movie.partPath;
    }
    if (finished != avi::AVIERR_OK)
        return translated("The movie could not be finished whole: it may play without an index.");
    return {};
}

// Writes what is queued, finishes the file (index, lengths) and closes it.
avi::HRESULT closeMovie() {
    writer.finish();
    if (movie.confirmed) movie.framesWritten = writer.framesWritten();
    releaseMovie();
    avi::HRESULT finished = avi::AVIERR_OK;
    if (Recorder.MovieFile) {
        finished = avi::AVIFileFinish(Recorder.MovieFile);
        avi::AVIFileRelease(Recorder.MovieFile);
        Recorder.MovieFile = nullptr;
    }
    avi::AVIFileExit();
    movie.open = false;
    return finished;
}

// Qt ends the program on the spot (exit status 1) when its X server goes away: a movie being
// recorded is then finished and named on the way out, as a stop would leave it. Nothing of
// the windows is touched here; they have no display left.
void finishMovieAtExit() {
    if (!movie.open) return;
    const QString problem = settleMovie(MovieEnd::Keep, closeMovie());
    if (!problem.isEmpty())
        std::fprintf(stderr, "Pemrick: %s\n", qPrintable(problem));
    else if (movie.confirmed && movie.framesWritten > 0)
        std::fprintf(stderr, "Pemrick: the program ended during a recording; %s keeps %d frames\n",
                     qPrintable(movie.moviePath), movie.framesWritten);
}

void finishMoviesAtExit() {
    static bool registered = false;
    if (registered) return;
    registered = std::atexit(finishMovieAtExit) == 0;
}

// Whether a movie with frames was kept under a name, once the recording has ended.
bool movieWasKept() {
    return movie.framesWritten > 0 && QFileInfo::exists(movie.moviePath);
}

QString endRecording(MovieEnd end) {
    SetupForm &form = SetupForm::instance();
    form.showRecordingState(false);
    const bool hadMovie = movie.open;
    const avi::HRESULT finished = movie.open ? closeMovie() : avi::AVIERR_OK;
    form.Shoot->stop();
    Recorder.Recording = false;
    const QString problem = hadMovie ? settleMovie(end, finished) : QString();
    const bool kept = hadMovie && movie.confirmed && movieWasKept();
    movie.confirmed = false;
    // Where the recording went, in the tray's tip.
    if (kept)
        form.showRecordedFile(movie.moviePath);
    else if (!hadMovie && !series.lastFile.isEmpty())
        form.showRecordedFile(series.lastFile);
    series = {};
    return problem;
}

// A start that cannot go on: its message (none for a cancel), then idle again.
void startFailed(const QString &text) {
    if (!text.isEmpty()) failureBox(text);
    endRecording(MovieEnd::Discard);
}

BITMAPINFOHEADER frameFormat(const QImage &frame) {
    BITMAPINFOHEADER info;
    info.biSize = BITMAPINFOHEADER::StoredSize;
    info.biWidth = frame.width();
    info.biHeight = -frame.height(); // the grab's rows come top row first
    info.biPlanes = 1;
    info.biBitCount = static_cast<std::uint16_t>(frame.depth());
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<std::uint32_t>(frame.bytesPerLine() * frame.height());
    return info;
}

// Opens the movie for the grab in AuxPic; false when the start ended.
bool openMovie(const QImage &first) {
    movie.askedPath = Recorder.FilePath;
    movie.moviePath = movie.partPath = QString();
    movie.framesWritten = 0;
    movie.lastSlot = -1;
    movie.clock.invalidate();
    avi::AVIFileInit();
    movie.open = true;
    if (createMovieFile() != avi::AVIERR_OK) {
        startFailed(translated("Can't create AVI File |"));
        return false;
    }
    if (Recorder.FrameRate < 1 || Recorder.FrameRate > 30) Recorder.FrameRate = 1;
    movie.rate = static_cast<std::uint32_t>(Recorder.FrameRate);
    avi::AVISTREAMINFO header;
    header.fccType = avi::mmioStringToFOURCC(QStringLiteral("vids"));
    header.fccHandler = 0;
    header.dwScale = 1;
    header.dwRate = movie.rate;
    header.dwSuggestedBufferSize = static_cast<std::uint32_t>(first.sizeInBytes());
    header.rcFrame = {0, 0, first.width(), first.height()};
    if (avi::AVIFileCreateStream(Recorder.MovieFile, &Recorder.AviStream, header) !=
        avi::AVIERR_OK) {
        startFailed(translated("Can't create compressed stream."));
        return false;
    }
    avi::AVICOMPRESSOPTIONS *options[] = {&Recorder.CompressOptions};
    if (avi::AVISaveOptions(&SetupForm::instance(),
                            avi::ICMF_CHOOSE_KEYFRAME | avi::ICMF_CHOOSE_DATARATE, 1,
                            &Recorder.AviStream, options) != 1) {
        avi::AVISaveOptionsFree(1, options);
        startFailed(QString());
        return false;
    }
    if (avi::AVIMakeCompressedStream(&Recorder.CompressedStream, Recorder.AviStream,
                                     &Recorder.CompressOptions) != avi::AVIERR_OK) {
        startFailed(translated("Can't make compressed stream."));
        return false;
    }
    movie.pixels = avi::isFullFrames(Recorder.CompressOptions.fccHandler) ? GrabPixels::Bgr24
                                                                          : GrabPixels::Bgrx32;
    const BITMAPINFOHEADER format = frameFormat(
        movie.pixels == GrabPixels::Bgr24 ? first : first.convertToFormat(QImage::Format_RGB32));
    if (avi::AVIStreamSetFormat(Recorder.CompressedStream, 0, &format, sizeof format) !=
        avi::AVIERR_OK) {
        startFailed(translated("Can't select AVI format."));
        return false;
    }
    finishMoviesAtExit();
    return true;
}

// The slot of a frame taken now: the frames keep the pace of the clock, whatever the timer
// does, and a late tick leaves the slots it missed empty rather than shifting the rest.
std::int64_t slotNow() {
    return static_cast<std::int64_t>(
        std::floor(static_cast<double>(movie.clock.nsecsElapsed()) * movie.rate / 1e9 + 0.5));
}

// What the user is told when a recording stops on its own: why, and what was kept where.
void stopOnFrameFailure(const QString &reason) {
    const QString problem = endRecording(MovieEnd::Keep);
    const int kept = movie.framesWritten;
    const QString keptText =
        kept > 0 ? translated("The recording stopped; the movie ") + movie.moviePath +
                       translated(" keeps the frames recorded before: ") + QString::number(kept)
                 : translated("The recording stopped before its first frame: no movie was kept.");
    failureBox(reason + QLatin1Char(' ') +
               (problem.isEmpty() ? QString() : problem + QLatin1Char(' ')) + keptText);
}

void stopOnRefusedFrame() {
    stopOnFrameFailure(
        writer.failure() == avi::STG_E_MEDIUMFULL
            ? translated("The disk is full: the movie could not take the next frame.")
            : translated("The movie could not take the next frame."));
}

bool movieTakesFrames() {
    return movie.open && movie.confirmed && Recorder.Recording;
}

void writeMovieFrame() {
    if (writer.hasFailed()) {
        stopOnRefusedFrame();
        return;
    }
    // Our own menu or box may still be on the screen. Once it has gone (other events, the
    // timer's frames among them, run meanwhile), the frame is stamped and grabbed in one go,
    // with no event between, so it is never stamped before a frame grabbed later.
    letOwnWindowsClear();
    if (!movieTakesFrames()) return;                 // stopped meanwhile
    if (!movie.clock.isValid()) movie.clock.start(); // the first frame is the movie's time 0
    const std::int64_t slot = slotNow();
    if (slot <= movie.lastSlot) return; // this slot has its frame already
    SetupForm &form = SetupForm::instance();
    if (!form.grabIntoAuxPic(movie.pixels)) {
        stopOnFrameFailure(noDesktopText());
        return;
    }
    // A frame the writer has no room for leaves its slot empty; the movie keeps its pace.
    if (writer.write(slot, form.AuxPic->Image())) movie.lastSlot = slot;
    Recorder.FrameCount = writer.framesWritten();
}

// Why the picture of the series is missing; on a full disk with what the series kept. The
// recording goes on: once there is room, the next picture takes the missing one's number.
QString seriesFailureText(const QString &name, const QImage &picture) {
    const qint64 bytes = Recorder.CaptureMode == JpegSeries
                             ? JpegFileBytes(picture, Recorder.JpegQuality)
                             : BitmapFileBytes(picture);
    const QString kept = series.picturesWritten > 0
                             ? translated("The series keeps the pictures taken before it: ") +
                                   QString::number(series.picturesWritten) +
                                   translated(", the last ") + series.lastFile
                             : translated("No picture of the series was written before it.");
    return PictureWriteFailureText(name, bytes, kept);
}

void writeSeriesFrame() {
    SetupForm &form = SetupForm::instance();
    if (!form.TakeSnapshot()) {
        failureBox(noDesktopText());
        return;
    }
    // A series never overwrites: each frame takes the next number no file has yet.
    Recorder.FrameCount += 1;
    while (nameIsTaken(ImageSeriesName(Recorder.FilePath, Recorder.FrameCount)))
        Recorder.FrameCount += 1;
    const QString name = ImageSeriesName(Recorder.FilePath, Recorder.FrameCount);
    const bool written = Recorder.CaptureMode == JpegSeries
                             ? SaveImageAsJpeg(*form.AuxPic, name, Recorder.JpegQuality)
                             : SavePicture(form.AuxPic->Image(), name);
    if (written) {
        series.lastFile = name;
        ++series.picturesWritten;
        return;
    }
    // A frame that was not written leaves its number to the next one.
    Recorder.FrameCount -= 1;
    failureBox(seriesFailureText(name, form.AuxPic->Image()));
}

// Whether the disk that holds the file has less room left than its bytes: why they could not
// be written. (The writers leave nothing of a file they could not finish.)
bool diskIsFullFor(const QString &file, qint64 bytes) {
    const std::optional<qint64> free = shell::freeBytes(file);
    return free && *free < bytes;
}

} // namespace

QString PictureWriteFailureText(const QString &name, qint64 bytes, const QString &kept) {
    if (!diskIsFullFor(name, bytes)) return translated("Cannot write ") + name;
    return translated("The disk is full: ") + name + translated(" could not be written.") +
           (kept.isEmpty() ? QString() : QLatin1Char(' ') + kept);
}

QString applicationTitle() {
    return ProductName + languageroutines::TranslateText(QStringLiteral(" Version ")) +
           QString::number(VersionMajor) + QLatin1Char('.') + QString::number(VersionMinor);
}

QString partPathOf(const QString &moviePath) {
    return moviePath + QStringLiteral(".part");
}

int movieFramesWritten() {
    return movie.open ? writer.framesWritten() : movie.framesWritten;
}

QString ImageSeriesName(const QString &filePath, double number) {
    const QString digits = QString::number(static_cast<qint64>(number));
    const qsizetype nameStart = filePath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = filePath.lastIndexOf(QLatin1Char('.'));
    if (dot < nameStart) return filePath + digits;
    return filePath.left(dot) + digits + filePath.mid(dot);
}

void SetTitleAndDefaults() {
    basic::resumeNext([] { ui::setApplicationTitle(applicationTitle()); });
    Recorder.JpegQuality = 100;
    Recorder.Recording = false;
}

void ReadSettings(const QString &currentDirectory) {
    basic::resumeNext([] { Recorder.CaptureMode = storedCaptureMode(); });
    basic::resumeNext([&] { Recorder.FilePath = storedFilePath(currentDirectory); });
    basic::resumeNext([] { Recorder.FrameRate = storedFrameRate(); });
    basic::resumeNext([] { Recorder.ResizeImage = storedResize(); });
    // The stored size takes effect only when the setup window is confirmed.
    TargetTheWholeScreen();
}

void TargetTheWholeScreen() {
    const QSize screen = screenSize();
    Recorder.TargetWidth = screen.width();
    Recorder.TargetHeight = screen.height();
}

void ShowSplash() {
    basic::resumeNext([] { Splash::instance().exec(); });
}

void LoadSetupForm() {
    SetupForm &form = SetupForm::instance();
    form.showRecordingState(false);
}

void Main() {
    SetTitleAndDefaults();
    ReadSettings(QDir::currentPath());
    if (isWaylandSession()) failureBox(noDesktopText());
    ShowSplash();
    LoadSetupForm();
}

void StartRecording() {
    if (Recorder.Recording) return;
    SetupForm &form = SetupForm::instance();
    Recorder.FrameCount = 0;
    series = {};
    form.showRecordingState(true);
    if (Recorder.CaptureMode == AviMovie) {
        if (!form.TakeSnapshot()) {
            const QString reason = noDesktopText();
            startFailed(translated("Can't create the first image.") + QLatin1Char(' ') + reason);
            return;
        }
        const QImage first = form.AuxPic->Image();
        if (!openMovie(first)) return;
        form.Shoot->setInterval(Recorder.FrameInterval);
        QCoreApplication::processEvents();
        if (ui::MsgBox(translated("Press Ok to Start Recording..."), ui::vbOKCancel,
                       applicationTitle()) != ui::vbOK) {
            startFailed(QString());
            return;
        }
        if (!movie.open) return; // ended while the question was shown
        movie.confirmed = true;
        Recorder.Recording = true;
        // A refusal reported after the recording ended has nothing left to stop.
        writer.refused = [] {
            if (movie.open && movie.confirmed) stopOnRefusedFrame();
        };
        writer.start(Recorder.CompressedStream);
        // The first frame at sample 0, once the box has left the screen: the movie's time
        // starts when it is taken.
        writeMovieFrame();
        if (!Recorder.Recording) return;
        form.Shoot->start();
    }
    Recorder.Recording = true;
    form.showRecordingState(true);
}

void StopRecording() {
    const QString problem = endRecording(MovieEnd::Keep);
    if (!problem.isEmpty()) failureBox(problem);
}

void CaptureFrame(bool Silent) {
    if (!Silent) QApplication::beep();
    if (Recorder.Recording) {
        if (Recorder.CaptureMode == AviMovie)
            writeMovieFrame();
        else
            writeSeriesFrame();
        return;
    }
    if (Recorder.CaptureMode != AviMovie)
        ui::MsgBox(
            translated("You need to start recording to capture screen by clicking on tray icon."),
            ui::vbInformation, applicationTitle());
}

} // namespace screencap
