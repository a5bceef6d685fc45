/*
 * Switches the main window between its capture modes and keeps the capture file name in step. A
 * mode function presses its toolbar button and shows its band, and UpdateFilenameExtension then
 * reads the visible band back to choose the extension. The band must therefore be switched before
 * the name is updated. The name itself lives in Globals.CaptureFileName, which the file dialog and
 * the capture window also feed.
 */
#include "studio/capture/CaptureModes.h"

#include "platform/basic/RuntimeError.h"
#include "studio/StudioGlobals.h"
#include "studio/capture/VideoScreen.h"
#include "studio/window/Master.h"

namespace studio {
namespace {

enum class Mode { Movie, Image, Multiple, AviBuilder };

// Multiple-image outputs, the list index of MultipleImageMode.
constexpr int MovieFileOutput = 0;
constexpr int ClipboardOutput = 5;

Master &master() {
    return Master::instance();
}

// Sets all four buttons, so exactly one ends up down. The keys stand in the order of Mode, because
// the loop index is compared with the enum value; a new mode has to be added at the same place in
// both.
void pressModeButton(Mode mode) {
    const char *keys[] = {"movie", "image", "multiple", "avibuilder"};
    for (int i = 0; i < 4; ++i)
        master().MainToolbar->button(QString::fromLatin1(keys[i])).setValue(i == int(mode) ? 1 : 0);
}

void setRecordButton(const char *image, const char *caption) {
    ui::ToolbarButton &record = master().OperationBar->button(QStringLiteral("record"));
    record.setImage(QString::fromLatin1(image));
    record.setCaption(QString::fromLatin1(caption));
}

void setBand(const char *key, bool visible) {
    master().MasterBar->band(QString::fromLatin1(key)).setVisible(visible);
}

// Compares the text of the keys, not the pointers. A key outside the four would hide every capture
// band.
void showCaptureBand(const char *shown) {
    for (const char *key : {"movie", "image", "multiple", "avibuilder"})
        setBand(key, qstrcmp(key, shown) == 0);
}

void showFileNamePanel(const QString &text) {
    master().MasterStatus->panel(QStringLiteral("filename")).setText(text);
}

} // namespace

bool CaptureBandVisible(const char *key) {
    return master().MasterBar->band(QString::fromLatin1(key)).Visible();
}

QString withExtension(const QString &fileName, const QString &extension) {
    if (fileName.isEmpty()) return fileName;
    // Without a slash lastIndexOf gives -1, so the file part starts at 0.
    const qsizetype fileStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the file part belongs to a folder: in "/home/a.b/clip" the dot is at 7 and the
    // file starts at 10, so the extension is added. A missing dot (-1) lands here too. "clip.bmp"
    // goes on to keep "clip." and take the new extension.
    if (dot < fileStart) return fileName + QLatin1Char('.') + extension;
    return fileName.left(dot + 1) + extension;
}

void SelectMovieMode() {
    pressModeButton(Mode::Movie);
    setRecordButton("record", "Rec/Stop");
    showCaptureBand("movie");
    setBand("operation", true);
    master().MovieDisableLimit->setValue(0);
    UpdateFilenameExtension();
}

void SelectImageMode() {
    pressModeButton(Mode::Image);
    setRecordButton("pause", "Capture");
    showCaptureBand("image");
    setBand("operation", true);
    UpdateFilenameExtension();
}

void SelectMultipleImageMode() {
    pressModeButton(Mode::Multiple);
    setRecordButton("record", "Rec/Stop");
    showCaptureBand("multiple");
    setBand("operation", true);
    UpdateFilenameExtension();
}

void SelectAviBuilderMode() {
    pressModeButton(Mode::AviBuilder);
    showCaptureBand("avibuilder");
    // No record button in this mode; the other three modes bring the band back. The file name is
    // left as it was.
    setBand("operation", false);
}

// Menu entries 0 (off) and 1 (on) are checked as a pair, and the three format controls can be used
// only while audio is on.
void SetAudioEnabled(bool enabled) {
    Master &m = master();
    m.MovieToolbar->button(QStringLiteral("audio")).setValue(enabled ? 1 : 0);
    m.AudioMenu->item(0)->setChecked(!enabled);
    m.AudioMenu->item(1)->setChecked(enabled);
    m.AudioChannels->setEnabled(enabled);
    m.AudioBits->setEnabled(enabled);
    m.AudioRate->setEnabled(enabled);
}

// A cancelled dialog changes nothing; any other failure of the dialog applies the name it
// then holds.
void ChooseMovieFilename() {
    Master &m = master();
    m.MasterDialog.FileName = Globals.CaptureFileName;
    m.MasterDialog.DialogTitle = QStringLiteral("Set Movie Clip filename...");
    m.MasterDialog.Filter = QStringLiteral("Movie Clips (*.AVI)|*.avi");
    if (basic::resumeNext([&m] { m.MasterDialog.ShowSave(); }) == basic::ErrDialogCancelled) return;
    // The name is stored before the capture window is told, so an error from SetFilename leaves
    // the new name in Globals. The panel has its own resumeNext below and is updated even then.
    basic::resumeNext([&m] {
        Globals.CaptureFileName = m.MasterDialog.FileName;
        VideoScreen::instance().SetFilename(Globals.CaptureFileName);
    });
    basic::resumeNext(
        [&m] { showFileNamePanel(QStringLiteral("Filename: ") + m.MasterDialog.FileName); });
}

// Under the capture window's hook the name reads empty; the status pump then puts its own
// default in its place.
void InitCaptureFilename() {
    Globals.CaptureFileName = VideoScreen::instance().GetFilename();
    // The text "error", in any letter case, stands for a failed read. AppFolder already ends in
    // "/", so the default name is simply appended.
    if (Globals.CaptureFileName.toLower() == QLatin1String("error"))
        Globals.CaptureFileName = Globals.AppFolder + QStringLiteral("morvanel.avi");
}

void UpdateFilenameExtension() {
    if (CaptureBandVisible("movie")) {
        Globals.CaptureFileName = withExtension(Globals.CaptureFileName, QStringLiteral("avi"));
        showFileNamePanel(QStringLiteral("Filename: ") + Globals.CaptureFileName);
    }
    // Only the panel is blanked; CaptureFileName keeps the extension of the mode before.
    if (CaptureBandVisible("image")) showFileNamePanel(QString());
    if (CaptureBandVisible("multiple")) {
        const int output = master().MultipleImageMode->ListIndex();
        // Output 3 gives "bmp" and output 4 "jpg". Output 5 gives no extension, so the name stays
        // and the panel is blanked; an index outside 0 to 5, such as -1, changes neither.
        const char *extension = output == MovieFileOutput    ? "avi"
                                : output == 1 || output == 3 ? "bmp"
                                : output == 2 || output == 4 ? "jpg"
                                                             : nullptr;
        if (extension) {
            Globals.CaptureFileName =
                withExtension(Globals.CaptureFileName, QString::fromLatin1(extension));
            showFileNamePanel(QStringLiteral("Filename: ") + Globals.CaptureFileName);
        } else if (output == ClipboardOutput) {
            showFileNamePanel(QString());
        }
    }
}

} // namespace studio
