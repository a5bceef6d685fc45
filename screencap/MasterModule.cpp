#include "screencap/MasterModule.h"

#include "common/dib/BitmapHeaders.h"
#include "common/languageroutines/Languageroutines.h"
#include "platform/avi/Compressors.h"
#include "platform/basic/RuntimeError.h"
#include "platform/picturebox/PictureBox.h"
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace screencap {

RecorderState Recorder;

namespace {

// What the recording of one movie keeps beside the shared state.
struct MovieRecording {
    bool open = false;      // the AVI library was started for it
    bool confirmed = false; // the user answered OK: frames are being taken
    QString moviePath;
    QString partPath;
    std::uint32_t rate = 1;
    // Full frames are stored as 24-bit bitmaps; an encoder takes 32-bit ones as they come
    // from the screen.
    GrabPixels pixels = GrabPixels::Bgr24;
    QElapsedTimer clock;
    std::int64_t lastSlot = -1;
    int framesWritten = 0;
};
MovieRecording movie;
MovieWriter writer;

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

// The movie takes its real name once it holds frames the user asked for; otherwise the part
// file goes and an older movie of that name stays as it was. What went wrong, for the user.
QString settleMovie(MovieEnd end, avi::HRESULT finished) {
    const bool keep = end == MovieEnd::Keep && movie.confirmed && movie.framesWritten > 0;
    if (!keep) {
        QFile::remove(movie.partPath);
        return {};
    }
    if (std::rename(QFile::encodeName(movie.partPath).constData(),
                    QFile::encodeName(movie.moviePath).constData()) != 0)
        return translated("The movie could not take its name; it is kept as ") + movie.partPath;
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

QString endRecording(MovieEnd end) {
    SetupForm &form = SetupForm::instance();
    form.showRecordingState(false);
    const bool hadMovie = movie.open;
    const avi::HRESULT finished = movie.open ? closeMovie() : avi::AVIERR_OK;
    form.Shoot->stop();
    Recorder.Recording = false;
    const QString problem = hadMovie ? settleMovie(end, finished) : QString();
    movie.confirmed = false;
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
    movie.moviePath = Recorder.FilePath;
    movie.partPath = partPathOf(Recorder.FilePath);
    movie.framesWritten = 0;
    movie.lastSlot = -1;
    avi::AVIFileInit();
    movie.open = true;
    if (avi::AVIFileOpen(&Recorder.MovieFile, movie.partPath, avi::OF_WRITE | avi::OF_CREATE) !=
        avi::AVIERR_OK) {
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

void stopOnFrameFailure(const QString &reason) {
    const QString problem = endRecording(MovieEnd::Keep);
    const int kept = movie.framesWritten;
    failureBox(reason + QLatin1Char(' ') +
               (problem.isEmpty() ? QString() : problem + QLatin1Char(' ')) +
               translated("The recording stopped; the movie keeps the frames recorded before: ") +
               QString::number(kept));
}

void stopOnRefusedFrame() {
    stopOnFrameFailure(translated("The movie could not take the next frame."));
}

void writeMovieFrame() {
    if (writer.hasFailed()) {
        stopOnRefusedFrame();
        return;
    }
    const std::int64_t slot = slotNow();
    if (slot <= movie.lastSlot) return; // this slot has its frame already
    SetupForm &form = SetupForm::instance();
    if (!form.TakeSnapshot(movie.pixels)) {
        stopOnFrameFailure(noDesktopText());
        return;
    }
    // A frame the writer has no room for leaves its slot empty; the movie keeps its pace.
    if (writer.write(slot, form.AuxPic->Image())) movie.lastSlot = slot;
    Recorder.FrameCount = writer.framesWritten();
}

bool nameIsTaken(const QString &path) {
    const QFileInfo file(path);
    return file.exists() || file.isSymLink();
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
    if (written) return;
    // A frame that was not written leaves its number to the next one.
    Recorder.FrameCount -= 1;
    failureBox(translated("Cannot write ") + name);
}

} // namespace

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
        movie.clock.start();
        writeMovieFrame(); // the first frame at sample 0, the moment the user said OK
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
