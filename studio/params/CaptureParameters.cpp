/*
 * Carries the capture set-up between the running studio and its parameter files. On saving, the
 * collect functions read the main window's controls and the shared Globals into one
 * CaptureParameters record, which goes to the file writer; on loading, the reader's record passes
 * through the apply functions back into the same controls and Globals. Only the part of the record
 * that belongs to the current capture mode is filled or applied, on top of the settings common to
 * all modes. Applying depends on order, because selecting a mode, choosing a list entry or moving
 * an up-down can change other state. The state file functions add the panel settings and hold back
 * repeated failure reports.
 */
#include "studio/params/CaptureParameters.h"

#include "common/windowsapi/WinApi32.h"
#include "platform/basic/RuntimeError.h"
#include "platform/shell/Folders.h"
#include "platform/ui/MessageBox.h"
#include "studio/StudioGlobals.h"
#include "studio/StudioSettings.h"
#include "studio/capture/CaptureModes.h"
#include "studio/capture/VideoScreen.h"
#include "studio/params/PanelSettings.h"
#include "studio/window/Master.h"

#include <QSet>
#include <QtGlobal>

namespace studio {
namespace {

using windowsapi::HmsToSeconds;

Master &master() {
    return Master::instance();
}

bool pressed(ui::Toolbar *toolbar, const char *key) {
    return toolbar->button(QString::fromLatin1(key)).down();
}

void press(ui::Toolbar *toolbar, const char *key, bool down) {
    toolbar->button(QString::fromLatin1(key)).setValue(down ? 1 : 0);
}

// -1, no entry chosen, is what the writer leaves out or writes as such.
std::optional<int> chosenIndex(const ui::ComboBox *list) {
    const int index = list->ListIndex();
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

// An index the reader could not take leaves the list as it is.
void choose(ui::ComboBox *list, const std::optional<int> &index) {
    if (index) list->setListIndex(*index);
}

// The up-down's change handler runs whether or not the value differs, so what it keeps in
// step (the movie frame rate after a 29.97 set-up) follows the file.
void setUpDown(ui::UpDown *control, int value) {
    if (control->Value() == value) {
        // An up-down may have no handler attached, and calling an empty one would fail.
        if (control->Change) control->Change();
        return;
    }
    control->setValue(value);
}

// Each up-down gets its part worked out from the whole total, not from a remainder left by the one
// before, so the three calls do not depend on each other.
void setHms(ui::UpDown *hours, ui::UpDown *minutes, ui::UpDown *seconds, std::int32_t total) {
    setUpDown(hours, windowsapi::SecondsToHours(total));
    setUpDown(minutes, windowsapi::SecondsToMinutes(total));
    setUpDown(seconds, windowsapi::SecondsToSeconds(total));
}

// The mode is not stored anywhere this code reads; it is taken from the band now showing on the
// main window. When none of the three bands is visible the result is None, the AVI-builder mode,
// and the file then names no mode.
CaptureMode visibleMode() {
    const Master &m = master();
    if (m.MasterBar->band(QStringLiteral("movie")).Visible()) return CaptureMode::Movie;
    if (m.MasterBar->band(QStringLiteral("image")).Visible()) return CaptureMode::SingleImage;
    if (m.MasterBar->band(QStringLiteral("multiple")).Visible()) return CaptureMode::MultipleImage;
    return CaptureMode::None;
}

StampItem stampItem(ui::Toolbar *toolbar, const char *key, std::uint32_t color,
                    const ui::ComboBox *position) {
    // The values are matched to StampItem's members by position. The colour keeps its 32 bits
    // through the cast to signed, and applyStampItem casts it back, so it survives a save and a
    // load unchanged.
    return {pressed(toolbar, key), static_cast<std::int32_t>(color), chosenIndex(position)};
}

// Serves both the single-image and the multiple-image panel. The toolbar, the lists and the
// caption are each panel's own, but the three colours come from the same Globals, so the two
// panels share them.
ImageStamp imageStamp(ui::Toolbar *toolbar, const ui::ComboBox *time, const ui::ComboBox *date,
                      const ui::ComboBox *text, const QString &caption) {
    return {stampItem(toolbar, "time", Globals.StampTimeColor, time),
            stampItem(toolbar, "date", Globals.StampDateColor, date),
            stampItem(toolbar, "text", Globals.StampTextColor, text), caption};
}

ShotTrigger pressedTrigger() {
    ui::Toolbar *trigger = master().TriggerType;
    if (pressed(trigger, "manual")) return ShotTrigger::Manual;
    if (pressed(trigger, "timer")) return ShotTrigger::Timer;
    if (pressed(trigger, "motion")) return ShotTrigger::Motion;
    if (pressed(trigger, "joystick")) return ShotTrigger::Joystick;
    return ShotTrigger::None;
}

AdvancedCaptureSettings advancedSettings() {
    const capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    // The values are matched by position to the members of AdvancedCaptureSettings, and several
    // neighbours have the same type, so swapping two of them would still compile. A flag counts as
    // set only when it is exactly 1, the value applyAdvanced stores.
    return {parms.fYield == 1,
            static_cast<std::int32_t>(parms.wNumVideoRequested),
            static_cast<std::int32_t>(parms.wNumAudioRequested),
            parms.fUsingDOSMemory == 1,
            parms.fDisableWriteCache == 1,
            static_cast<std::int32_t>(parms.dwIndexSize),
            static_cast<std::int32_t>(parms.wChunkGranularity),
            static_cast<std::int32_t>(parms.wPercentDropForError)};
}

void collectCommon(CaptureParameters &p) {
    const Master &m = master();
    p.deviceIndex = Globals.DeviceIndex;
    // Reaching the capture window would load it; a studio without one has no device to name.
    if (VideoScreen::loaded()) p.deviceDescription = VideoScreen::instance().windowTitle();
    p.viewMode = Globals.CaptureStatus.fOverlayWindow == 1 ? ViewMode::Overlay : ViewMode::Preview;
    p.previewRateIndex = chosenIndex(m.previewrate);
    p.autostartHours = Globals.AutostartHours;
    p.autostartMinutes = Globals.AutostartMinutes;
    p.autostartSeconds = Globals.AutostartSeconds;
    p.captureFileName = Globals.CaptureFileName;
}

void collectAviOtherInfo(CaptureParameters &p) {
    for (int i = 0; i < AviOtherInfoCount; ++i)
        p.aviOtherInfo[static_cast<size_t>(i)] = Globals.AviOtherInfo[static_cast<size_t>(i)];
}

void collectMovie(CaptureParameters &p) {
    const Master &m = master();
    p.audio = pressed(m.MovieToolbar, "audio");
    p.audioChannelsIndex = chosenIndex(m.AudioChannels);
    p.audioBitsIndex = chosenIndex(m.AudioBits);
    p.audioRateIndex = chosenIndex(m.AudioRate);
    p.movieWriteAviInfo = pressed(m.MovieToolbar, "writeinfo");
    collectAviOtherInfo(p);
    // Taken from Globals and not from the up-down, which holds whole numbers only: at 29.97 the
    // up-down stands at 29, and the fraction would be lost.
    p.movieFrameRate = Globals.MovieFrameRate;
    p.movieNoLimit = m.MovieDisableLimit->Value() == 1;
    p.movieDurationSeconds =
        HmsToSeconds(m.MovieHoursControl->Value(), m.MovieMinutesControl->Value(),
                     m.MovieSecondsControl->Value());
    // Filled for every movie set-up. Whether the section reaches the file is settled later from
    // the file's name, as advancedSectionFor describes.
    p.advanced = advancedSettings();
}

void collectMultipleImage(CaptureParameters &p) {
    const Master &m = master();
    p.multipleImageTypeIndex = chosenIndex(m.MultipleImageMode);
    p.aviRateIndex = chosenIndex(m.MultipleImageFrameRate);
    p.multipleImageStamp = imageStamp(m.MultipleImageToolbar2, m.MultipleImageTimePosition,
                                      m.MultipleImageDatePosition, m.MultipleImageTextPosition,
                                      m.MultipleImageText->text());
    p.trigger = pressedTrigger();
    // Collected whatever the trigger is, so the interval up-downs are read even while they are
    // hidden.
    p.intervalSeconds =
        HmsToSeconds(m.MultipleImageHoursControl->Value(), m.MultipleImageMinutesControl->Value(),
                     m.MultipleImageSecondsControl->Value());
    p.multipleImageWriteAviInfo = pressed(m.MultipleImageToolbar, "writeinfo");
    collectAviOtherInfo(p);
    p.sendToFtp = pressed(m.MultipleImageToolbar, "ftp");
    const FtpTargetSettings &target = Globals.FtpTarget;
    p.ftpUrl = target.URL;
    // The port is kept in 16 bits as the unsigned number the user entered.
    p.ftpPort = static_cast<std::uint16_t>(target.Port);
    p.ftpUsername = target.Username;
    p.ftpPassword = target.Password;
    p.ftpDirectory = target.Directory;
}

// --- applying ---------------------------------------------------------------------------------

void applyCaptureFileName(const QString &fileName) {
    // The global name and the status bar text are set together here; setting only one of them
    // would leave the window showing another file than the one recorded to.
    Globals.CaptureFileName = shell::nativePath(fileName);
    master()
        .MasterStatus->panel(QStringLiteral("filename"))
        .setText(QStringLiteral("Filename: ") + Globals.CaptureFileName);
}

void applyCommon(const CaptureParameters &p) {
    Master &m = master();
    applyCaptureFileName(p.captureFileName);
    // Has to come before the view mode is set, because Preview takes its rate from the list and
    // not from the record. Index 14 gives 15 frames per second; with no index in the record,
    // preview runs at the rate the list already shows.
    choose(m.previewrate, p.previewRateIndex);
    // Both branches reach the capture window and so load it if it is not there yet, unlike
    // collectCommon, which takes care not to.
    if (p.viewMode == ViewMode::Overlay)
        VideoScreen::instance().Overlay();
    else
        VideoScreen::instance().Preview(static_cast<std::int16_t>(m.previewrate->ListIndex() + 1));
    Globals.AutostartHours = p.autostartHours;
    Globals.AutostartMinutes = p.autostartMinutes;
    Globals.AutostartSeconds = p.autostartSeconds;
}

// Only the button belongs to the given toolbar. The six texts are shared by the movie and
// multiple-image modes, and all of them are replaced, so an empty text in the record clears the
// one in Globals.
void applyAviOtherInfo(const CaptureParameters &p, ui::Toolbar *toolbar, bool writeAviInfo) {
    press(toolbar, "writeinfo", writeAviInfo);
    for (int i = 0; i < AviOtherInfoCount; ++i)
        Globals.AviOtherInfo[static_cast<size_t>(i)] = p.aviOtherInfo[static_cast<size_t>(i)];
}

// Overwrites just these eight members in place; the rest of the capture record keeps the values it
// had.
void applyAdvanced(const AdvancedCaptureSettings &a) {
    capture::CAPTUREPARMS &parms = Globals.CaptureParms;
    parms.fYield = a.backgroundTask ? 1 : 0;
    parms.wNumVideoRequested = static_cast<std::uint32_t>(a.videoBuffers);
    parms.wNumAudioRequested = static_cast<std::uint32_t>(a.audioBuffers);
    parms.fUsingDOSMemory = a.dosBuffers ? 1 : 0;
    parms.fDisableWriteCache = a.disableWriteCache ? 1 : 0;
    parms.dwIndexSize = static_cast<std::uint32_t>(a.maxIndexSize);
    parms.wChunkGranularity = static_cast<std::uint32_t>(a.chunkGranularity);
    parms.wPercentDropForError = static_cast<std::uint32_t>(a.dropErrorPercent);
}

void applyMovieFrameRate(const std::optional<double> &rate) {
    if (!rate) return;
    Master &m = master();
    // An exact comparison: only the very double that the literal 29.97 stands for takes this
    // branch.
    if (*rate == 29.97) {
        // The up-down stands at 29 as the double-click on the rate leaves it: a recording
        // times its frames by the up-down's whole rate, and a rate left from before would
        // show a wrong capture time.
        setUpDown(m.MovieFrameRateControl, 29);
        // Must follow setUpDown, whose change handler brings the movie frame rate in step with the
        // up-down and would otherwise put 29 over this value. The caption is set after it for the
        // same reason.
        Globals.MovieFrameRate = 29.97;
        m.MovieFrameRateDisplay->setCaption(QStringLiteral("29.97"));
        return;
    }
    // The up-down takes whole rates, so a fraction is cut off: 12.5 becomes 12. Its change handler
    // then carries the rate on to the rest of the studio.
    setUpDown(m.MovieFrameRateControl, static_cast<int>(*rate));
}

void applyMovie(const CaptureParameters &p) {
    Master &m = master();
    // The mode is selected before any control is filled, so the file's values land after whatever
    // the switch itself changes.
    SelectMovieMode();
    SetAudioEnabled(p.audio);
    choose(m.AudioChannels, p.audioChannelsIndex);
    choose(m.AudioBits, p.audioBitsIndex);
    choose(m.AudioRate, p.audioRateIndex);
    applyAviOtherInfo(p, m.MovieToolbar, p.movieWriteAviInfo);
    applyMovieFrameRate(p.movieFrameRate);
    setHms(m.MovieHoursControl, m.MovieMinutesControl, m.MovieSecondsControl,
           p.movieDurationSeconds);
    m.MovieDisableLimit->setValue(p.movieNoLimit ? 1 : 0);
    // Absent when the file is the connection state file; the capture record then keeps what the
    // newly connected driver gave it.
    if (p.advanced) applyAdvanced(*p.advanced);
}

void applyStampItem(const StampItem &item, ui::Toolbar *toolbar, const char *key,
                    std::uint32_t &color, ui::ComboBox *position) {
    press(toolbar, key, item.insert);
    // The reference leads straight into Globals, so the new colour counts for both image panels at
    // once.
    color = static_cast<std::uint32_t>(item.color);
    choose(position, item.position);
}

void applyImageStamp(const ImageStamp &stamp, ui::Toolbar *toolbar, ui::ComboBox *time,
                     ui::ComboBox *date, ui::ComboBox *text, QLineEdit *caption) {
    applyStampItem(stamp.time, toolbar, "time", Globals.StampTimeColor, time);
    applyStampItem(stamp.date, toolbar, "date", Globals.StampDateColor, date);
    applyStampItem(stamp.text, toolbar, "text", Globals.StampTextColor, text);
    caption->setText(stamp.caption);
    // Comes after all three colours are stored, so that the repaint cannot pick up an old one.
    master().paintSwatches();
}

void applySingleImage(const CaptureParameters &p) {
    Master &m = master();
    SelectImageMode();
    applyImageStamp(p.imageStamp, m.ImageToolbar, m.ImageTimePosition, m.ImageDatePosition,
                    m.ImageTextPosition, m.ImageText);
}

void applyTrigger(ShotTrigger trigger, std::int32_t intervalSeconds) {
    Master &m = master();
    MultipleImageSettingsPanel &panel = *m.MultipleImagePanel;
    // A trigger no file names (none pressed) is taken as the manual one, as the reader does.
    const ShotTrigger shown = trigger == ShotTrigger::None ? ShotTrigger::Manual : trigger;
    // All four buttons are set, one down and three up, because pressedTrigger takes the first one
    // it finds down; a button left over from before could hide the loaded trigger at the next
    // save.
    press(m.TriggerType, "manual", shown == ShotTrigger::Manual);
    press(m.TriggerType, "timer", shown == ShotTrigger::Timer);
    press(m.TriggerType, "motion", shown == ShotTrigger::Motion);
    press(m.TriggerType, "joystick", shown == ShotTrigger::Joystick);
    m.Shooter->setVisible(shown == ShotTrigger::Manual || shown == ShotTrigger::Joystick);
    const bool timer = shown == ShotTrigger::Timer;
    QWidget *const intervalControls[] = {
        panel.MultipleImageHoursDisplay,   m.MultipleImageHoursControl,
        panel.MultipleImageMinutesDisplay, m.MultipleImageMinutesControl,
        panel.MultipleImageSecondsDisplay, m.MultipleImageSecondsControl};
    for (QWidget *control : intervalControls)
        control->setVisible(timer);
    m.MotionLabel->setVisible(shown == ShotTrigger::Motion);
    // The interval is applied for the timer alone. With another trigger the up-downs keep their
    // previous values, even though the record carries an interval.
    if (timer)
        setHms(m.MultipleImageHoursControl, m.MultipleImageMinutesControl,
               m.MultipleImageSecondsControl, intervalSeconds);
}

void applyFtpTarget(const CaptureParameters &p) {
    FtpTargetSettings &target = Globals.FtpTarget;
    target.URL = p.ftpUrl;
    // The port is stored as a signed 16-bit number with the same bits: 50000 is kept as -15536,
    // and collectMultipleImage turns it back into 50000 by reading it as unsigned.
    target.Port = static_cast<std::int16_t>(static_cast<std::uint16_t>(p.ftpPort));
    target.Username = p.ftpUsername;
    // Empty when the file's password could not be read, so it also replaces a password entered
    // earlier. LoadCaptureParameters tells the user about it.
    target.Password = p.ftpPassword;
    target.Directory = p.ftpDirectory;
}

void applyMultipleImage(const CaptureParameters &p) {
    Master &m = master();
    SelectMultipleImageMode();
    choose(m.MultipleImageMode, p.multipleImageTypeIndex);
    // Choosing the output renames the capture file by its kind; the file's own name stands.
    applyCaptureFileName(p.captureFileName);
    choose(m.MultipleImageFrameRate, p.aviRateIndex);
    applyImageStamp(p.multipleImageStamp, m.MultipleImageToolbar2, m.MultipleImageTimePosition,
                    m.MultipleImageDatePosition, m.MultipleImageTextPosition, m.MultipleImageText);
    applyTrigger(p.trigger, p.intervalSeconds);
    applyAviOtherInfo(p, m.MultipleImageToolbar, p.multipleImageWriteAviInfo);
    press(m.MultipleImageToolbar, "ftp", p.sendToFtp);
    applyFtpTarget(p);
}

ProgramVersion studioVersion() {
    const ProgramVersionNumbers version = programVersion();
    return {version.major, version.minor, version.revision};
}

// The state files whose failed save has already been reported. The set lasts as long as the
// program runs, and a name leaves it when that file is next saved successfully.
QSet<QString> &unwrittenStateFiles() {
    static QSet<QString> told;
    return told;
}

} // namespace

// Fields of the modes not showing keep the record's defaults and not what their panels hold, so
// the record describes the current mode and the common settings only.
CaptureParameters collectCaptureParameters() {
    CaptureParameters p;
    collectCommon(p);
    p.mode = visibleMode();
    const Master &m = master();
    switch (p.mode) {
    case CaptureMode::Movie:
        collectMovie(p);
        break;
    case CaptureMode::SingleImage:
        p.imageStamp = imageStamp(m.ImageToolbar, m.ImageTimePosition, m.ImageDatePosition,
                                  m.ImageTextPosition, m.ImageText->text());
        break;
    case CaptureMode::MultipleImage:
        collectMultipleImage(p);
        break;
    case CaptureMode::None:
        break;
    }
    return p;
}

// The common settings go first and the mode's own after them, since a mode's panel may have to put
// right what its selection changed. With None no panel is selected or altered.
void applyCaptureParameters(const CaptureParameters &parameters) {
    applyCommon(parameters);
    switch (parameters.mode) {
    case CaptureMode::Movie:
        applyMovie(parameters);
        break;
    case CaptureMode::SingleImage:
        applySingleImage(parameters);
        break;
    case CaptureMode::MultipleImage:
        applyMultipleImage(parameters);
        break;
    case CaptureMode::None:
        break;
    }
}

// Lets the writer's basic::RuntimeError through to the caller. The error does not always mean
// there is no file: it also comes after a file was written with a key line left out.
void SaveCaptureParameters(const QString &fileName) {
    writeCaptureParameterFile(fileName, Globals.AppFolder, collectCaptureParameters(),
                              studioVersion());
}

void LoadCaptureParameters(const QString &fileName) {
    // A missing or unreadable file raises no error but reads as the default set-up, which then
    // replaces the current one.
    const CaptureParameters parameters = readCaptureParameterFile(fileName, Globals.AppFolder);
    applyCaptureParameters(parameters);
    // Asked after applying, so the rest of the set-up is already in place while the message is
    // showing.
    if (parameters.ftpPasswordUnreadable)
        ui::MsgBox(QStringLiteral("The FTP password stored in ") + fileName +
                       QStringLiteral(" was protected for another user account or is damaged, "
                                      "and cannot be read.\r\nEnter it again in the Internet "
                                      "Settings."),
                   ui::vbExclamation);
}

// The other panels first, so the state file's own mode and panel have the last word. Left in
// the AVI builder, the studio names no mode in its state file, and the reader then gives the
// movie panel and the AVI texts their defaults: there the panel files have the last word, so
// closing the studio or changing the device in the builder loses nothing the user set.
void loadStateFile(const QString &fileName) {
    restorePanelSettings(fileName);
    LoadCaptureParameters(fileName);
    // The empty default also comes back when the file cannot be read, so the panels are restored a
    // second time in that case too.
    if (GetParameterValue(fileName, QStringLiteral("Capture"), QString()).isEmpty())
        restorePanelSettings(fileName);
}

void saveStateFile(const QString &fileName, StateFileReport report) {
    try {
        SaveCaptureParameters(fileName);
        savePanelSettings(fileName);
        // Reached only when both saves went through. It makes the file reportable again: of the
        // saves fail, fail, succeed, fail, the first and the last are reported.
        unwrittenStateFiles().remove(fileName);
    } catch (const basic::RuntimeError &error) {
        if (unwrittenStateFiles().contains(fileName)) return;
        // Noted before the report is given, and a logged report counts just as a shown one does.
        unwrittenStateFiles().insert(fileName);
        const QString text = error.description() +
                             QStringLiteral("\r\nThe capture set-up will not be restored from it.");
        // The text goes in as an argument and not as the format, so a percent sign in a file name
        // or description is printed as it stands.
        if (report == StateFileReport::LogOnly)
            qWarning("%s", qUtf8Printable(text));
        else
            ui::MsgBox(text, ui::vbExclamation);
    }
}

} // namespace studio
