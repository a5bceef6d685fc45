/*
 * Runs the setup window and the tray menu, and turns their choices into the shared Recorder state.
 * Form_Load() fills the controls from that state; OKButton_Click() copies them back and stores
 * them, and the menu's Record does the same before it starts a recording. The Shoot timer drives
 * CaptureFrame(), while grabs for the clipboard and for saving pass through the hidden AuxPic.
 * When no tray icon can be shown, the window carries the menu itself, which changes how it hides
 * and closes.
 */
#include "screencap/SetupForm.h"

#include "common/languageroutines/Languageroutines.h"
#include "common/systemtray/SystemTray.h"
#include "platform/basic/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"
#include "screencap/IntelJpegLibrary.h"
#include "screencap/MasterModule.h"
#include "screencap/RecorderSettings.h"
#include "screencap/SavePicture.h"
#include "screencap/Splash.h"
#include "screencap/WindowsAPI.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenuBar>

namespace screencap {
namespace {

QString translated(const char *text) {
    return languageroutines::TranslateText(QString::fromUtf8(text));
}

// Indexed by the CaptureModes values, so the order must follow that enum.
const char *const ModeExtensions[] = {".avi", ".jpg", ".bmp"};
// The position in this list is what the "Resolution" setting stores, so reordering changes the
// meaning of saved settings. OKButton_Click() splits the text at the "x" to get the two numbers.
const char *const TargetSizes[] = {"160x120", "320x200", "352x288", "640x480", "800x600"};

void failureBox(const QString &text) {
    ui::MsgBox(text, ui::vbExclamation, QStringLiteral("Pemrick"));
}

} // namespace

// Replaces the extension of the file name to suit the mode, or adds one. Dots in folder names do
// not count: "/v1.2/screen" in mode 1 becomes "/v1.2/screen.jpg". A mode outside 0 to 2, such as
// -1 for no selection, leaves the path alone.
QString pathForMode(const QString &path, int mode) {
    if (mode < 0 || mode > 2) return path;
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    if (nameStart >= path.size()) return path; // a folder alone: no file name to give a type
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? path.left(dot) : path;
    return stem + QLatin1String(ModeExtensions[mode]);
}

int intervalForRateIndex(int index) {
    // Entry 0 is 1 FPS, so entry 9 gives 1000 / 10 = 100 ms and entry 29 gives 33 ms, rounded
    // down. An index of -1 would divide by zero; the caller has to rule it out.
    return 1000 / (index + 1);
}

SetupForm::SetupForm()
    : Logo(new QLabel(this))
    , Filename(new QLabel(this))
    , FilenameField(new QLineEdit(this))
    , BrowseButton(new QPushButton(this))
    , CaptureModeCaption(new QLabel(this))
    , FileFormatMode(new ui::ComboBox(this))
    , FrameRateCaption(new QLabel(this))
    , FrameRateList(new ui::ComboBox(this))
    , StrechImage(new ui::CheckBox(QString(), this))
    , FormatCombo(new ui::ComboBox(this))
    , OKButton(new QPushButton(this))
    , Cancelbutton(new QPushButton(this))
    , Dialog(std::make_unique<ui::CommonDialog>(this))
    , SystemTray(new ::SystemTray(this))
    , TrayMenu(new QMenu(this))
    , Menu(new ui::MenuArray(TrayMenu))
    , MenuBar(nullptr)
    , AuxPic(new PictureBox(this))
    , Shoot(new QTimer(this)) {
    watchOwnWindows(); // the menu and boxes this window opens are kept out of its grabs
    setWindowFlags(Qt::Window);
    // AuxPic serves only as the buffer that holds the latest grab.
    AuxPic->hide();
    // Frames are stamped by the clock; a precise timer keeps the ticks near their slots.
    Shoot->setTimerType(Qt::PreciseTimer);
    connect(Shoot, &QTimer::timeout, this, [] { CaptureFrame(true); });
    for (const char *key : {"ready", "yellow", "rec"})
        SystemTrayIcons.add(QLatin1String(key), screencap::trayPicture(QLatin1String(key)));
    FileFormatMode->Click = [this] { FileFormatMode_Click(); };
    FrameRateList->Click = [this] { FrameRateList_Click(); };
    StrechImage->Click = [this] { StrechImage_Click(); };
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButton_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(Cancelbutton, &QPushButton::clicked, this, [this] { Cancelbutton_Click(); });
    Menu->Click = [this](int index) { Menu_Click(index); };
    SystemTray->hide(); // the control has no face in the window; its icon is in the tray
    connect(SystemTray, &::SystemTray::MouseDown, this,
            [this](std::int16_t button) { SystemTray_MouseDown(button); });
    fillMenu();
    buildLayout();
}

void SetupForm::fillMenu() {
    // Entries are addressed by their position here, separators included, so adding or moving one
    // shifts the indexes that Menu_Click() handles. The captions stay in English until Form_Load()
    // translates them.
    for (const char *caption : {"Record", "-", "Snapshot", "-", "Save as...", "Copy to Clipboard",
                                "-", "Setup...", "-", "About", "-", "Exit"})
        Menu->addItem(QLatin1String(caption));
    // "About" has no window of its own: it is never shown.
    Menu->item(AboutItem)->setVisible(false);
    Menu->item(AboutItem)->setEnabled(false);
    // Its separator goes with it, or two would follow each other between "Setup..." and "Exit".
    Menu->item(AboutItem + 1)->setVisible(false);
}

void SetupForm::buildLayout() {
    auto *grid = new QGridLayout(this);
    grid->addWidget(Logo, 0, 0, 1, 3);
    grid->addWidget(Filename, 1, 0);
    grid->addWidget(FilenameField, 1, 1);
    grid->addWidget(BrowseButton, 1, 2);
    grid->addWidget(CaptureModeCaption, 2, 0);
    grid->addWidget(FileFormatMode, 2, 1, 1, 2);
    grid->addWidget(FrameRateCaption, 3, 0);
    grid->addWidget(FrameRateList, 3, 1, 1, 2);
    grid->addWidget(StrechImage, 4, 0);
    grid->addWidget(FormatCombo, 4, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(Cancelbutton);
    grid->addLayout(buttons, 5, 0, 1, 3);
    OKButton->setDefault(true);
}

QPixmap SetupForm::trayPicture(const QString &key) const {
    return SystemTrayIcons.image(key).pixmap(QSize(32, 32));
}

// The menu bar is created only when the tray icon could not be shown, so its presence also marks
// the window as the program's only face.
bool SetupForm::carriesMenu() const {
    return MenuBar != nullptr;
}

// Most steps run in a resumeNext of their own, so a failure in one, such as a missing translation,
// does not keep the later ones from filling the window.
void SetupForm::Form_Load() {
    basic::resumeNext([this] {
        SystemTray->setPicture(trayPicture(QStringLiteral("ready")));
        SystemTray->setToolTip(applicationTitle());
        SystemTray->Add();
    });
    // Each caption is its own translation key, so this must run only once per menu. Separators and
    // the hidden "About" are left out.
    for (int index :
         {RecordItem, SnapshotItem, SaveAsItem, CopyToClipboardItem, SetupItem, ExitItem})
        basic::resumeNext([&] {
            Menu->item(index)->setText(languageroutines::TranslateText(Menu->item(index)->text()));
        });
    basic::resumeNext([this] { BrowseButton->setText(translated("Browse")); });
    FilenameField->setText(Recorder.FilePath);
    basic::resumeNext([this] {
        for (const char *mode :
             {"AVI Movie file", "Multiple JPEG Image Files", "Multiple BMP Image Files"})
            FileFormatMode->AddItem(translated(mode));
    });
    // A valid entry is selected before the stored mode, which arrives without a range check and
    // may lie outside the three entries.
    basic::resumeNext([this] { FileFormatMode->setListIndex(0); });
    basic::resumeNext([this] { FileFormatMode->setListIndex(Recorder.CaptureMode); });
    for (int rate = 1; rate <= 30; ++rate)
        FrameRateList->AddItem(QString::number(rate) + QStringLiteral(" FPS"));
    // Entries start at 1 FPS, so a rate of 10 is entry 9.
    basic::resumeNext([this] { FrameRateList->setListIndex(Recorder.FrameRate - 1); });
    basic::resumeNext([this] { Cancelbutton->setText(translated("Cancel")); });
    basic::resumeNext([this] { OKButton->setText(translated("OK")); });
    for (const char *size : TargetSizes)
        FormatCombo->AddItem(QLatin1String(size));
    basic::resumeNext([this] { FormatCombo->setListIndex(0); });
    // The stored index is not range checked either, hence the selection of entry 0 just before.
    basic::resumeNext([this] { FormatCombo->setListIndex(storedResolution()); });
    basic::resumeNext([this] { StrechImage->setText(translated("Resize image to:")); });
    StrechImage->setValue(Recorder.ResizeImage ? 1 : 0);
    // Called directly so that the size list is enabled or greyed to match the box from the start.
    StrechImage_Click();
    setWindowTitle(QStringLiteral("Video Morvanel Suite - Pemrick"));
    basic::resumeNext([this] { Filename->setText(translated("Filename:")); });
    basic::resumeNext([this] { CaptureModeCaption->setText(translated("Capture Mode:")); });
    basic::resumeNext([this] { FrameRateCaption->setText(translated("Frame Rate:")); });
    Logo->setPixmap(logoPicture());
    // Without a notification area nobody could reach a hidden window: it stays shown and
    // carries the tray menu in its menu bar.
    if (!SystemTray->IconShown()) {
        MenuBar = new QMenuBar(this);
        TrayMenu->setTitle(QStringLiteral("Pemrick"));
        MenuBar->addMenu(TrayMenu);
        layout()->setMenuBar(MenuBar);
        show();
    }
}

// Puts the path, mode and rate back to the values in force, so edits to them that were cancelled
// do not reappear when the window is opened again.
void SetupForm::Form_Activate() {
    FilenameField->setText(Recorder.FilePath);
    basic::resumeNext([this] { FileFormatMode->setListIndex(Recorder.CaptureMode); });
    basic::resumeNext([this] { FrameRateList->setListIndex(Recorder.FrameRate - 1); });
}

// The frame rate matters only for a movie. The file name follows the mode, so "screen.avi" becomes
// "screen.jpg" when JPEG is picked.
void SetupForm::FileFormatMode_Click() {
    const int mode = FileFormatMode->ListIndex();
    FrameRateList->setEnabled(mode == AviMovie);
    FilenameField->setText(pathForMode(FilenameField->text(), mode));
}

// The interval waits in ChosenInterval and reaches Recorder only on confirmation, so browsing the
// list leaves the current settings alone.
void SetupForm::FrameRateList_Click() {
    const int index = FrameRateList->ListIndex();
    if (index >= 0) ChosenInterval = intervalForRateIndex(index);
}

void SetupForm::StrechImage_Click() {
    FormatCombo->setEnabled(StrechImage->Value() == 1);
}

void SetupForm::BrowseButton_Click() {
    basic::resumeNext([this] {
        Dialog->DialogTitle = translated("Save as...");
        const char *const filters[] = {"AVI Movie File (*.avi)|*.avi",
                                       "JPEG Image File (*.jpg)|*.jpg|",
                                       "Bitmap File (*.bmp)|*.bmp|"};
        // With nothing selected the index is -1, which the clamp turns into the AVI filter.
        const int mode = std::clamp(FileFormatMode->ListIndex(), 0, 2);
        Dialog->Filter = QLatin1String(filters[mode]);
        // Makes a cancelled dialog raise an error, which skips the assignment below and leaves the
        // field's text as it was.
        Dialog->CancelError = true;
        Dialog->ShowSave();
        FilenameField->setText(Dialog->FileName);
    });
}

// Takes over whatever the controls show, also when "Record" calls it with the window hidden.
// Recorder is updated before anything is stored, so the choices hold for this session even if the
// settings cannot be written.
void SetupForm::OKButton_Click() {
    Recorder.FilePath = FilenameField->text();
    // No selection (-1) counts as 0, the AVI movie.
    Recorder.CaptureMode = static_cast<std::int16_t>(std::max(0, FileFormatMode->ListIndex()));
    Recorder.FrameInterval = ChosenInterval;
    Recorder.FrameRate = FrameRateList->ListIndex() + 1;
    // "352x288" splits into 352 and 288. Text that does not give exactly two parts is treated as
    // no resizing.
    const QStringList chosenSize = FormatCombo->Text().split(QLatin1Char('x'));
    if (StrechImage->Value() == 1 && chosenSize.size() == 2) {
        Recorder.ResizeImage = true;
        Recorder.TargetWidth = chosenSize[0].toInt();
        Recorder.TargetHeight = chosenSize[1].toInt();
    } else {
        Recorder.ResizeImage = false;
        TargetTheWholeScreen();
    }
    // Each setting is stored separately, so one failed write does not stop the others.
    basic::resumeNext([this] {
        writeRecorderSetting(QStringLiteral("Mode"), QString::number(FileFormatMode->ListIndex()));
    });
    basic::resumeNext([this] {
        writeRecorderSetting(QStringLiteral("Resize"), StrechImage->Value() == 1
                                                           ? QStringLiteral("Yes")
                                                           : QStringLiteral("No"));
    });
    basic::resumeNext([] { writeRecorderSetting(QStringLiteral("Path"), Recorder.FilePath); });
    basic::resumeNext([] {
        writeRecorderSetting(QStringLiteral("FrameRate"), QString::number(Recorder.FrameRate));
    });
    basic::resumeNext([this] {
        writeRecorderSetting(QStringLiteral("Resolution"),
                             QString::number(FormatCombo->ListIndex()));
    });
    hideUnlessMain();
}

void SetupForm::Cancelbutton_Click() {
    hideUnlessMain();
}

// Without a tray icon a hidden window could not be brought back, so there it stays open.
void SetupForm::hideUnlessMain() {
    if (!carriesMenu()) hide();
}

void SetupForm::closeEvent(QCloseEvent *event) {
    // The close box only hides the window; where the window is the program's only face it
    // ends the program as "Exit" does, and not while a recording runs.
    if (!exiting_ && (!carriesMenu() || Recorder.Recording)) {
        // The event must be ignored, or Qt would go on to close the window.
        event->ignore();
        hideUnlessMain();
        return;
    }
    // Reached through "Exit", or through the close box when the window carries the menu and
    // nothing is being recorded.
    SystemTray->Delete();
    forgetDefaultInstance();
    event->accept();
}

// closeEvent() reads the flag, so it is set before unloading. If the unload is refused it is
// cleared again, and the close box goes back to its usual behaviour.
void SetupForm::exitProgram() {
    exiting_ = true;
    if (!unload()) exiting_ = false;
}

void SetupForm::Menu_Click(int index) {
    switch (index) {
    case RecordItem:
        // "Stop" also while a start waits for its answers (the movie is open, no frame yet).
        if (Recorder.Recording || Recorder.MovieFile) {
            StopRecording();
        } else {
            // Confirms the window's settings first, because the recording works from Recorder and
            // not from the controls.
            OKButton_Click();
            StartRecording();
        }
        break;
    case SnapshotItem:
        CaptureFrame(false);
        break;
    case SaveAsItem:
        SaveAs();
        break;
    case CopyToClipboardItem:
        ScreenOnClipboard();
        break;
    case SetupItem:
        // The fields are refreshed before the window appears.
        Form_Activate();
        show();
        raise();
        activateWindow();
        break;
    case ExitItem:
        exitProgram();
        break;
    default:
        break;
    }
}

// Button 2 opens the menu. Button 1 takes a picture, except in movie mode, where the timer asks
// for the frames.
void SetupForm::SystemTray_MouseDown(int button) {
    if (button == 2) TrayMenu->popup(QCursor::pos());
    if (button == 1 && Recorder.CaptureMode != AviMovie) CaptureFrame(false);
}

void SetupForm::showRecordingState(bool recording) {
    basic::resumeNext([&] {
        SystemTray->Update(trayPicture(recording ? QStringLiteral("rec") : QStringLiteral("ready")),
                           applicationTitle());
    });
    basic::resumeNext(
        [&] { Menu->item(RecordItem)->setText(translated(recording ? "Stop" : "Record")); });
    // Snapshots are offered only during a recording, the other entries only outside one. "Record"
    // is never disabled, since it is also the way to stop.
    Menu->item(SnapshotItem)->setEnabled(recording);
    for (int index : {SaveAsItem, CopyToClipboardItem, SetupItem, ExitItem})
        Menu->item(index)->setEnabled(!recording);
    // Where this window stays shown, its settings are confirmed by the next "Record": a
    // confirmation now would change the running recording's mode and size under it.
    OKButton->setEnabled(!recording);
}

// The tip shows the name without its folder, which is enough to tell "screen1.avi" from the
// "screen.avi" that was asked for.
void SetupForm::showRecordedFile(const QString &path) {
    basic::resumeNext([&] {
        SystemTray->Update(QPixmap(),
                           applicationTitle() + QStringLiteral(" - ") + QFileInfo(path).fileName());
    });
}

// Refreshes the target size before grabbing, as the display may have changed since the last
// picture. Going straight to grabIntoAuxPic() keeps the size already set.
bool SetupForm::TakeSnapshot(GrabPixels pixels) {
    letOwnWindowsClear();
    // A movie's frames keep the size of its first one.
    if (!Recorder.ResizeImage) TargetTheWholeScreen();
    return grabIntoAuxPic(pixels);
}

// Leaves the picture in AuxPic for the caller to use. On false AuxPic has already been cleared, so
// its earlier picture is gone.
bool SetupForm::grabIntoAuxPic(GrabPixels pixels) {
    AuxPic->Cls();
    QSize target(Recorder.TargetWidth, Recorder.TargetHeight);
    // A width or height of zero or less counts as no target and falls back to the screen's size;
    // if that is empty too, there is nothing to grab.
    if (target.isEmpty()) target = screenSize();
    if (target.isEmpty()) return false;
    QImage picture = grabDesktop(target, pixels);
    if (picture.isNull()) return false;
    // The size has to be read before the picture is moved away on the next line.
    AuxPic->resize(picture.size());
    AuxPic->Image() = std::move(picture);
    AuxPic->update();
    return true;
}

// The grab comes first, so when it fails the clipboard keeps its contents.
void SetupForm::ScreenOnClipboard() {
    if (!TakeSnapshot()) {
        failureBox(noDesktopText());
        return;
    }
    clipboard::clear(clipboard::Target::Desktop);
    clipboard::setFrame(AuxPic->Image(), clipboard::Target::Both);
}

// The desktop is grabbed before the dialog opens, so the saved picture shows the screen as it was
// when the entry was chosen, however long the user takes over the name.
void SetupForm::SaveAs() {
    if (!TakeSnapshot()) {
        failureBox(noDesktopText());
        return;
    }
    try {
        Dialog->DialogTitle = translated("Save as...");
        Dialog->Filter = translated("JPEG Image File (*.jpg)|*.jpg|Bitmap File (*.bmp)|*.bmp");
        Dialog->CancelError = true;
        Dialog->ShowSave();
    } catch (const basic::RuntimeError &) {
        return; // cancelled: nothing more
    }
    const QString name = Dialog->FileName;
    bool written = false;
    // FilterIndex counts from 1, so 2 is the bitmap filter and anything else means JPEG. The
    // filter decides the format, not the extension typed in the name.
    if (Dialog->FilterIndex == 2)
        written = SavePicture(AuxPic->Image(), name);
    else
        written = SaveImageAsJpeg(*AuxPic, name, Recorder.JpegQuality);
    if (written) return;
    // The size is worked out only after a failure, for the message, using the same format choice
    // as the write.
    const qint64 bytes = Dialog->FilterIndex == 2
                             ? BitmapFileBytes(AuxPic->Image())
                             : JpegFileBytes(AuxPic->Image(), Recorder.JpegQuality);
    failureBox(PictureWriteFailureText(name, bytes));
}

} // namespace screencap
