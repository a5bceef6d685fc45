/*
 * Carries out the record button: it starts or stops whatever the visible panel stands for, be it a
 * movie, a single still or a series of shots. RunOperation first puts away the autostart window
 * and disarms the motion detector, then hands over to one of three paths. The motion detector
 * comes in through the same function, and its earlier state travels along as motionWasArmed, which
 * suppresses the question about replacing a file. Settings are read from the main window's
 * controls when an operation starts, and what later ticks and callbacks need is left in Globals.
 */
#include "studio/window/Operations.h"

#include "common/msvideo/MSVIDEO.h"
#include "common/windowsapi/WinApi32.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/capture/CaptureApi.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/CallBacks.h"
#include "studio/capture/CaptureModes.h"
#include "studio/capture/VideoScreen.h"
#include "studio/movies/MovieViewer.h"
#include "studio/stills/Image.h"
#include "studio/stills/MultiImage.h"
#include "studio/stills/TextStamp.h"
#include "studio/window/Autostart.h"
#include "studio/window/Master.h"
#include "studio/window/StampControls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace studio {
namespace {

// The index of "Movie file (.AVI)" in the output list of the multiple-image panel.
constexpr int MovieFileOutput = 0;

Master &master() {
    return Master::instance();
}

// Any window may be closed in here, so callers must check their pointers again afterwards.
void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// The setting asks only when its numeric value is exactly 1.
bool asksBeforeReplacing() {
    return basic::numericValue(readSetting(StudioSettings::AskBeforeReplacing)) == 1;
}

// Any answer but Yes keeps the file.
bool userAllowsReplacing(int icon) {
    const QString question = QStringLiteral("The file ") + Globals.CaptureFileName +
                             QStringLiteral(" already exists. Do you want to replace the "
                                            "existing file ?");
    return ui::MsgBox(question, ui::vbYesNo | icon, ui::applicationTitle()) == ui::vbYes;
}

void runMovie(bool start, bool motionWasArmed) {
    Master &m = master();
    Globals.RecordingFrameRate = m.MovieFrameRateControl->Value();
    if (!start) return;
    // The tests run from left to right, so the question appears only when the setting asks for it,
    // the detector was not armed and the file is there.
    if (asksBeforeReplacing() && !motionWasArmed && QFileInfo(Globals.CaptureFileName).isFile() &&
        !userAllowsReplacing(ui::vbExclamation))
        return;
    // Each preparation has its own resumeNext, so a failure, say in reading the free disk space,
    // does not keep the recording from starting. Record itself is called without one, and its
    // errors go to the caller.
    if (Globals.PopUpViewer == QLatin1String("1")) basic::resumeNext([] { MovieViewer::unload(); });
    basic::resumeNext([] { Globals.EstimatedFileSizeMb = 0; });
    basic::resumeNext([] {
        Globals.CaptureDiskFreeAtStart = windowsapi::GetDiskFreeBytes(Globals.CaptureFileName);
        Globals.CaptureDiskFreeNow = Globals.CaptureDiskFreeAtStart;
    });
    basic::resumeNext([] { Globals.ViewerOpen = false; });
    VideoScreen::instance().Record();
}

// A still into the default image window, stamped by the image panel; "Reset Image" returns
// to the stamped still. A window the user closes while events run takes the still with it.
void takeStill() {
    Master &m = master();
    m.OperationBar->button(QStringLiteral("motion")).setEnabled(true);
    VideoScreen::instance().ImageOnClipboard();
    m.OperationBar->button(QStringLiteral("record")).setImage(QStringLiteral("pause"));
    // A QPointer turns null when the window is destroyed, which a plain pointer would not show
    // after events have run.
    QPointer<Image> window = &Image::instance();
    window->MasterImage->setPicture(clipboard::frame(clipboard::Target::FrameSlot));
    // The slot is emptied only after the picture box has been given the frame.
    clipboard::clear(clipboard::Target::FrameSlot);
    window->MasterImage->setAutoRedraw(true);
    letPendingEventsRun();
    if (!window || !Image::loaded()) return;
    window->setWindowTitle(QStringLiteral("Untitled "));
    window->Show();
    // The list indexes are cast straight to StampPosition, so the position lists and that
    // enumeration must keep the same order.
    InsertTextOnImage(
        *window->MasterImage, stampFlag(*m.ImageToolbar, "time"), Globals.StampTimeColor,
        static_cast<StampPosition>(m.ImageTimePosition->ListIndex()),
        stampFlag(*m.ImageToolbar, "date"), Globals.StampDateColor,
        static_cast<StampPosition>(m.ImageDatePosition->ListIndex()),
        stampFlag(*m.ImageToolbar, "text"), Globals.StampTextColor,
        static_cast<StampPosition>(m.ImageTextPosition->ListIndex()), m.ImageText->text());
    letPendingEventsRun();
    // Events have run again since the last check.
    if (!window) return;
    window->ResetPicture->setPicture(window->MasterImage->Image());
}

void stopSeries() {
    Master &m = master();
    m.OperationBar->button(QStringLiteral("record")).setImage(QStringLiteral("record"));
    letPendingEventsRun();
    m.OperationBar->button(QStringLiteral("autostart")).setEnabled(true);
    m.OperationBar->button(QStringLiteral("motion")).setEnabled(true);
    m.MultipleImageTimer->setEnabled(false);
    m.MultipleImageFrameRate->setEnabled(true);
    letPendingEventsRun();
    m.AllControls(true);
    // Has to follow AllControls(true), which would otherwise leave the button enabled with no
    // series to shoot for.
    m.Shooter->setEnabled(false);
    if (m.MultipleImageMode->ListIndex() == MovieFileOutput) {
        // The file is closed first, then the capture is reported as ended.
        msvideo::CapCaptureSingleFrameClose(Globals.CaptureWindowHandle);
        // The movie's end is this series' own: left to the next status tick, it would end a
        // series started before that tick, and name the file that series writes.
        FinishEndedCapture();
    }
    MultiImage::unload();
}

void armTrigger(bool start) {
    Master &m = master();
    if (m.TriggerType->button(QStringLiteral("motion")).down()) {
        // Tells the detector to take a shot on motion instead of calling RunOperation, which would
        // start the series over.
        Globals.MotionTriggersShot = start;
        m.MotionTimer->setEnabled(true);
    } else if (m.TriggerType->button(QStringLiteral("timer")).down()) {
        Globals.ShotInterval = windowsapi::HmsToSeconds(m.MultipleImageHoursControl->Value(),
                                                        m.MultipleImageMinutesControl->Value(),
                                                        m.MultipleImageSecondsControl->Value());
        Globals.ShotElapsed = 0;
        m.MultipleImageTimer->setEnabled(true);
    }
    // The manual and joystick triggers shoot through the Shoot button.
}

// Each step goes on after an error of its own.
void startSeries(bool start, bool motionWasArmed) {
    Master &m = master();
    const int output = m.MultipleImageMode->ListIndex();
    const bool exists = QFileInfo(Globals.CaptureFileName).isFile();
    if (asksBeforeReplacing() && !motionWasArmed && output == MovieFileOutput && exists &&
        !userAllowsReplacing(0))
        return;
    basic::resumeNext([&m] { m.AllControls(false); });
    basic::resumeNext([&m] {
        // Shoot is enabled again after AllControls(false), because the manual and joystick
        // triggers need it while the series runs.
        m.Shooter->setEnabled(true);
        m.MultipleImageFrameRate->setEnabled(false);
    });
    basic::resumeNext([&m] {
        m.OperationBar->button(QStringLiteral("autostart")).setEnabled(false);
        m.OperationBar->button(QStringLiteral("motion")).setEnabled(false);
    });
    basic::resumeNext([&m] {
        m.OperationBar->button(QStringLiteral("record")).setImage(QStringLiteral("stop"));
        letPendingEventsRun();
    });
    basic::resumeNext([start] { armTrigger(start); });
    // The other kinds open no movie and are ready at this point.
    if (output != MovieFileOutput) return;
    basic::resumeNext([&m] {
        // Entry 0 means one frame per second; entry 9 means 10, which is 100000 microseconds per
        // frame.
        Globals.CaptureParms.dwRequestMicroSecPerFrame = static_cast<std::uint32_t>(
            msvideo::MicroSecondsPerFrame(double(m.MultipleImageFrameRate->ListIndex() + 1)));
    });
    // The frame time just set must be handed over before the movie is opened.
    basic::resumeNext([] { VideoScreen::instance().SetCaptureParameters(); });
    basic::resumeNext([&m] {
        if (VideoScreen::instance().OpenMultipleImage()) return;
        // A movie the capture window cannot open would take no shot while the triggers ran on:
        // the series does not start, and the status line says why.
        const QString why = capture::capLastError(Globals.CaptureWindowHandle);
        // The trigger is already armed by now, and stopSeries stops only the interval timer.
        m.MotionTimer->setEnabled(false);
        stopSeries();
        m.StatusString->setCaption(QStringLiteral("Not recording: ") + why);
    });
}

void runSeries(bool start, bool motionWasArmed) {
    Master &m = master();
    Globals.RecordingFrameRate = m.MultipleImageFrameRate->ListIndex() + 1;
    // Numbering begins again with each start and is also cleared by a stop.
    Globals.ImageCounter = 0;
    if (!start)
        stopSeries();
    else
        startSeries(start, motionWasArmed);
}

} // namespace

void RunOperation(bool start) {
    Master &m = master();
    if (Autostart::loaded()) Autostart::unload();
    // Cleared on every call; armTrigger sets it again if the new series is triggered by motion.
    Globals.MotionTriggersShot = false;
    bool motionWasArmed = false;
    if (m.MotionTimer->Enabled()) {
        // Noted before the timer goes off, since the paths below could no longer tell.
        motionWasArmed = true;
        m.MotionTimer->setEnabled(false);
        m.StatusString->setCaption(QString());
    }
    // The first visible band wins, and with none visible nothing more happens. A still has no
    // running state, so start is not passed to it.
    if (CaptureBandVisible("movie"))
        runMovie(start, motionWasArmed);
    else if (CaptureBandVisible("image"))
        takeStill();
    else if (CaptureBandVisible("multiple"))
        runSeries(start, motionWasArmed);
}

} // namespace studio
