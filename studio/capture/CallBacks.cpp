#include "studio/capture/CallBacks.h"

#include "common/msvideo/MSVIDEO.h"
#include "common/windowsapi/WinApi32.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/CaptureApi.h"
#include "platform/ui/Colors.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/CaptureModes.h"
#include "studio/capture/VideoScreen.h"
#include "studio/movies/AviFile.h"
#include "studio/movies/MovieViewer.h"
#include "studio/window/Master.h"
#include "studio/window/Operations.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <cmath>

namespace studio {
namespace {

constexpr int ErrDivisionByZero = 11;
constexpr std::uint32_t DropsWithinLimit = ui::rgb(0, 250, 0);
constexpr std::uint32_t DropsOverLimit = ui::rgb(250, 0, 0);
constexpr int VideoSettingsMenu = 3;

ui::ToolbarButton &recordButton() {
    return Master::instance().OperationBar->button(QStringLiteral("record"));
}

// "#00": at least two digits.
QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "#": no digits at all for 0.
QString digitsOrNothing(qint64 value) {
    return value == 0 ? QString() : QString::number(value);
}

void showDroppedFrames(Master &master) {
    const capture::CAPSTATUS &status = Globals.CaptureStatus;
    const auto limit = Globals.CaptureParms.wPercentDropForError;
    if (!CaptureBandVisible("movie") || limit == 0) {
        master.DroppedString->setCaption(QString());
        return;
    }
    const DroppedFramesText shown =
        DroppedFramesOf(status.dwCurrentVideoFrame, status.dwCurrentVideoFramesDropped, limit);
    master.DroppedString->setCaption(shown.text);
    master.DroppedString->setForeColor(shown.color);
}

void showRunningCapture(Master &master) {
    if (recordButton().Image() != QLatin1String("stop")) {
        recordButton().setImage(QStringLiteral("stop"));
        QCoreApplication::processEvents();
    }
    const std::uint32_t frames = Globals.CaptureStatus.dwCurrentVideoFrame;
    if (static_cast<std::int32_t>(frames) <= 0) {
        master.StatusTime->setCaption(QStringLiteral("00:00:00:00"));
        return;
    }
    if (CaptureBandVisible("multiple")) {
        // The frame count only for the manual trigger; the interval trigger keeps its own text.
        if (master.Shooter->isVisibleTo(master.Shooter->parentWidget()))
            master.StatusString->setCaption(QString::number(frames) +
                                            QStringLiteral(" frames captured"));
    } else {
        master.StatusString->setCaption(QStringLiteral("Recording"));
    }
    master.StatusTime->setCaption(CaptureTimeText(frames, Globals.RecordingFrameRate));
    showDroppedFrames(master);
}

// The shared viewer, loaded by this first use when it is not open, shows the finished movie.
void popUpMovieViewer(const QString &fileName) {
    MovieViewer &viewer = MovieViewer::instance();
    viewer.movie->setFileName(fileName);
    viewer.setWindowTitle(fileName);
    viewer.update();
    viewer.Show();
}

// False when the list was asked for and the movie refused it (gone, or no AVI of its own).
bool writeRequestedInfo(Master &master) {
    if (!master.MovieToolbar->button(QStringLiteral("writeinfo")).down() &&
        !master.MultipleImageToolbar->button(QStringLiteral("writeinfo")).down())
        return true;
    master.StatusString->setCaption(QStringLiteral("Writing Info"));
    const auto &info = Globals.AviOtherInfo;
    return WriteAviInfo(Globals.CaptureFileName, info[0], info[1], info[2], info[3], info[4],
                        info[5]);
}

// A series into a movie that ended by itself (its file could not go on) stops as though the
// user had stopped it, so that no trigger goes on shooting into a closed file.
void stopSeriesThatEnded(Master &master) {
    if (CaptureBandVisible("multiple") && master.MultipleImageMode->ListIndex() == 0 &&
        recordButton().Image() == QLatin1String("stop"))
        RunOperation(false);
}

// The capture window tells why a capture ended ("disk full: 90 frames kept"), nothing when the
// user or the time limit ended it.
QString captureEndReason() {
    return capture::capLastError(Globals.CaptureWindowHandle);
}

// Frames were recorded into the movie of that name: the file there is this capture's.
bool movieRecorded() {
    return Globals.CaptureStatus.dwCurrentVideoFrame > 0 &&
           QFileInfo(Globals.CaptureFileName).isFile();
}

void finishCapture(Master &master) {
    Globals.CaptureEnded = false;
    stopSeriesThatEnded(master);
    const QString why = captureEndReason();
    const bool recorded = movieRecorded();
    QString status = QStringLiteral("Stopped");
    if (!recorded)
        status +=
            QStringLiteral(" - ") + (why.isEmpty() ? QStringLiteral("no frame captured") : why);
    else if (!why.isEmpty())
        status += QStringLiteral(" - ") + why;
    // Nothing recorded: whatever file has that name is not this capture's, and stays untouched.
    if (recorded && !writeRequestedInfo(master))
        status += QStringLiteral(" - AVI information not written");
    master.StatusString->setCaption(status);
    // The last tick of the recording saw fewer frames than were written: the label ends on
    // the length of the movie.
    if (recorded)
        basic::resumeNext([&master] {
            master.StatusTime->setCaption(CaptureTimeText(Globals.CaptureStatus.dwCurrentVideoFrame,
                                                          Globals.RecordingFrameRate));
        });
    recordButton().setImage(QStringLiteral("record"));
    master.OperationBar->button(QStringLiteral("autostart")).setEnabled(true);
    master.MasterTimer2->setEnabled(true);
    if (recorded && Globals.PopUpViewer == QLatin1String("1") && !Globals.ViewerOpen) {
        Globals.ViewerOpen = true;
        popUpMovieViewer(Globals.CaptureFileName);
    }
}

void showStoppedCapture(Master &master) {
    if (CaptureBandVisible("movie") && recordButton().Image() != QLatin1String("record"))
        recordButton().setImage(QStringLiteral("record"));
    if ((CaptureBandVisible("movie") || CaptureBandVisible("multiple")) && Globals.CaptureEnded)
        finishCapture(master);
}

} // namespace

QString CaptureTimeText(std::uint32_t frames, std::int32_t framesPerSecond) {
    if (framesPerSecond == 0)
        throw basic::RuntimeError(ErrDivisionByZero, QStringLiteral("Division by zero"));
    // Whole seconds and the frame within the second are counted exactly: taken apart as
    // fractions of an hour in floating point, the clock lagged a second behind at many counts
    // (13 frames at 1 frame per second showed 12 seconds) and skipped the next one.
    const std::int64_t rate = framesPerSecond;
    const std::int64_t seconds = static_cast<std::int64_t>(frames) / rate;
    const std::int64_t frame = static_cast<std::int64_t>(frames) % rate;
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
           QLatin1Char(':') + twoDigits(seconds % 60) + QLatin1Char('.') + twoDigits(frame);
}

DroppedFramesText DroppedFramesOf(std::uint32_t frames, std::uint32_t dropped,
                                  std::uint32_t percentDropForError) {
    DroppedFramesText shown;
    if (frames > 0 && dropped > 0) {
        const auto percent = static_cast<qint64>(std::trunc(dropped * 100.0 / frames));
        shown.text = digitsOrNothing(dropped) + QStringLiteral(" = ") + digitsOrNothing(percent) +
                     QLatin1Char('%');
    } else {
        shown.text = QStringLiteral("none");
    }
    shown.color = dropped > frames * static_cast<double>(percentDropForError) / 100
                      ? DropsOverLimit
                      : DropsWithinLimit;
    return shown;
}

win::LRESULT CaptureStatusCallback(win::HWND, int statusId, const char *) {
    Globals.LastStatusId = static_cast<std::int16_t>(statusId);
    if (statusId == capture::IDS_CAP_END) Globals.CaptureEnded = true;
    return -1;
}

win::LRESULT CaptureWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) {
    const win::LRESULT answer =
        win::CallWindowProcA(windowsapi::KeptWindowProc, window, message, wParam, lParam);
    // A copy of the frame says whether it put one on the clipboard, so a caller can trust it;
    // every other message answers 0 (the window's hit test so, and mouse buttons reach here
    // with hit-test code 0).
    if (message == capture::WM_CAP_EDIT_COPY) return answer;
    if (message == win::WM_SETCURSOR && lParam == win::makeLParam(0, win::WM_RBUTTONUP)) {
        if (QMenu *menu = Master::instance().Menus->MainMenu.value(VideoSettingsMenu))
            menu->popup(QCursor::pos());
    } else if (message == win::WM_SETCURSOR && lParam == win::makeLParam(0, win::WM_LBUTTONDOWN)) {
        windowsapi::DragForm(&VideoScreen::instance());
    }
    return 0;
}

void UpdateCaptureStatus(std::int16_t statusId) {
    // The end of a capture stays noted in the capture window until asked for, so a status
    // cleared (id 0) after the end cannot hide it from this pump.
    if (capture::capCaptureEnded(Globals.CaptureWindowHandle)) Globals.CaptureEnded = true;
    if (statusId == 0 && !Globals.CaptureEnded) return;
    Master &master = Master::instance();
    msvideo::CapGetStatus(Globals.CaptureWindowHandle, Globals.CaptureStatus);
    if (Globals.CaptureStatus.fCapturingNow == 1)
        showRunningCapture(master);
    else
        showStoppedCapture(master);
}

void FinishEndedCapture() {
    if (capture::capCaptureEnded(Globals.CaptureWindowHandle)) Globals.CaptureEnded = true;
    if (Globals.CaptureEnded) UpdateCaptureStatus(capture::IDS_CAP_END);
}

} // namespace studio
