/*
 * Keeps an ordered list of bitmap files in the main window's builder band and turns it into an AVI
 * movie. Files enter through addBitmap, which compares them with the shared BuilderState before
 * listing them; emptying the list resets that state. The order of the list is the order of the
 * frames. Building runs inside a MovieBuild object, which opens the file, creates a stream, asks
 * for the compression, writes the frames and releases its handles when destroyed. Long loops let
 * pending events run so that status texts and captions get painted.
 */
#include "studio/movies/Video.h"

#include "common/dib/cDib.h"
#include "common/windowsapi/WindowsAPI.h"
#include "platform/avi/AviFileApi.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/Folders.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MousePointer.h"
#include "studio/StudioGlobals.h"
#include "studio/stills/MultiImage.h"
#include "studio/window/Master.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <utility>

namespace studio {

// Filled by addBitmap with the first readable bitmap, and reset by DeleteSelectedBitmap with the
// last entry and by ClearBitmapList.
BuilderFormat BuilderState;

namespace {

AviBuilderPanel &band() {
    return *Master::instance().AVIBuilderToolbar;
}

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// The band's tools follow the length of the list.
void enableToolsForCount(int count) {
    // Moving needs a second entry to swap with; deleting, clearing and building need just one. The
    // selection is not looked at here, so the move and delete commands check it themselves.
    AviBuilderPanel &panel = band();
    panel.AviBuilderCursors->button(QStringLiteral("up")).setEnabled(count >= 2);
    panel.AviBuilderCursors->button(QStringLiteral("down")).setEnabled(count >= 2);
    panel.AviBuilderCursors->button(QStringLiteral("delete")).setEnabled(count >= 1);
    panel.AviBuilderCursors->button(QStringLiteral("clear")).setEnabled(count >= 1);
    panel.BuildAVI->setEnabled(count >= 1);
}

void showInPreview(const QString &path) {
    MultiImage &preview = MultiImage::instance();
    preview.MasterImage->setPicture(QImage(path));
    preview.Show();
}

void addBitmap(const QString &path, BitmapSource source) {
    cDib dib;
    // An unreadable file is skipped without a message, before it could fix the format of the list.
    if (!dib.CreateFromFile(path)) return;
    ui::ListBox &list = *band().lstDIBList;
    // The first bitmap sets the format the others must have.
    if (!BuilderState.FormatFixed) BuilderState = {true, dib.Width(), dib.Height(), dib.BitCount()};
    // The bitmap that has just fixed the format passes this test too. After a first one of 640 x
    // 480 at 24 bits, one of 320 x 240 is refused.
    if (dib.Width() == BuilderState.FirstWidth && dib.Height() == BuilderState.FirstHeight &&
        dib.BitCount() == BuilderState.FirstBitCount) {
        showInPreview(path);
        list.AddItem(path);
    } else if (source == BitmapSource::Dialog) {
        ui::MsgBox(QStringLiteral("Chosen bitmap file is a different format ! "),
                   ui::vbInformation | ui::vbOKOnly);
    }
    enableToolsForCount(list.ListCount());
}

// What the search takes: a plain file, neither hidden nor read-only (on the system this
// mirrors, an attribute word of exactly "archive").
bool isPlainArchiveFile(const QFileInfo &entry) {
    // isFile() follows links, so links need their own test. The folder search also lists folders
    // and hidden entries and relies on this filter to drop them.
    return entry.isFile() && !entry.isSymLink() && !entry.fileName().startsWith(QLatin1Char('.')) &&
           (entry.permissions() & QFileDevice::WriteOwner);
}

} // namespace

void AddBitmapToList(const QString &path) {
    addBitmap(path, BitmapSource::Dialog);
}

void AddBitmapFromFolder(const QString &path) {
    addBitmap(path, BitmapSource::FolderSearch);
}

void AddBitmapFiles() {
    ui::CommonDialog &dialog = Master::instance().MasterDialog;
    dialog.DialogTitle = QStringLiteral("Select File(s)...");
    dialog.FileName.clear();
    dialog.Filter = QStringLiteral("Bitmap File (*.bmp)|*.bmp");
    dialog.Flags = ui::cdlOFNExplorer | ui::cdlOFNAllowMultiselect | ui::cdlOFNHideReadOnly;
    try {
        dialog.ShowOpen();
    } catch (const basic::RuntimeError &error) {
        // Cancel arrives as a runtime error and simply ends the command; other errors go on to the
        // caller.
        if (error.number() == basic::ErrDialogCancelled) return;
        throw;
    }
    // A single choice is one full path; several are the folder followed by the bare names,
    // separated by null characters. A folder, a.bmp and b.bmp make three parts, so the loop adds
    // parts 1 and 2.
    const QStringList parts = dialog.FileName.split(QChar(0));
    if (parts.size() == 1) {
        AddBitmapToList(parts.front());
        letPendingEventsRun();
        return;
    }
    const QString folder = shell::withTrailingSlash(parts.front());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        AddBitmapToList(folder + parts[i]);
        letPendingEventsRun();
    }
}

void AddBitmapsFromFolder() {
    Master &m = Master::instance();
    const QString chosen = windowsapi::BrowseForFolder(&m, QStringLiteral("Choose the path"));
    // A cancelled folder choice ends the command rather than searching the root folder.
    if (chosen.isEmpty()) return;
    const QString mask = ui::InputBox(
        QStringLiteral("Enter the mask for the files: (eg. *.BMP)\r\n\r\nExample: "
                       "MyFiles???a.bmp\r\n\r\nAtention: files with different resolution will "
                       "be ignored."),
        QString(), QStringLiteral("*.bmp"));
    const QString folder = shell::withTrailingSlash(chosen);
    if (mask.isEmpty()) return;
    ui::setMousePointer(&m, ui::vbHourglass);
    ui::StatusPanel &status = m.MasterStatus->panel(QStringLiteral("filesize"));
    status.setText(QStringLiteral("Searching for files..."));
    letPendingEventsRun();
    // Names in order, as the system this mirrors lists them; the mask matches without regard
    // to case there.
    QDir dir(folder);
    // The sorting matters beyond the display: it becomes the order of the frames.
    const QFileInfoList entries =
        dir.entryInfoList(QStringList{mask}, QDir::AllEntries | QDir::Hidden | QDir::System,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (isPlainArchiveFile(entry)) {
            status.setText(QStringLiteral("Reading ") + entry.fileName());
            AddBitmapFromFolder(folder + entry.fileName());
            letPendingEventsRun();
        }
        letPendingEventsRun();
    }
    ui::setMousePointer(&m, ui::vbDefault);
}

// Swaps the texts of two neighbouring entries and lets the selection follow, so repeated commands
// carry one file along. With entry 2 selected, Up swaps it with entry 1. Nothing happens at either
// end or without a selection; untested, Down from -1 would aim at entry 0.
void MoveSelectedBitmap(MoveDirection direction) {
    ui::ListBox &list = *band().lstDIBList;
    const int selected = list.ListIndex();
    const int neighbour = direction == MoveDirection::Up ? selected - 1 : selected + 1;
    if (selected < 0 || neighbour < 0 || neighbour >= list.ListCount()) return;
    const QString moved = list.List(selected);
    list.setList(selected, list.List(neighbour));
    list.setList(neighbour, moved);
    list.setListIndex(neighbour);
}

void DeleteSelectedBitmap() {
    ui::ListBox &list = *band().lstDIBList;
    const int selected = list.ListIndex();
    if (selected >= 0) list.RemoveItem(selected);
    list.setCurrentRow(-1);
    // With the last entry gone the format is forgotten, so the next bitmap may have another one.
    // loaded() is asked before the preview's picture is cleared.
    if (list.ListCount() == 0) {
        if (MultiImage::loaded()) MultiImage::instance().MasterImage->setPicture(QImage());
        BuilderState = {};
        MultiImage::unload();
    }
    enableToolsForCount(list.ListCount());
}

void ClearBitmapList() {
    band().lstDIBList->Clear();
    MultiImage::unload();
    BuilderState = {};
    enableToolsForCount(0);
}

void ShowSelectedBitmap() {
    ui::ListBox &list = *band().lstDIBList;
    const int selected = list.ListIndex();
    if (selected < 0) return;
    MultiImage &preview = MultiImage::instance();
    preview.MasterImage->setPicture(QImage(list.List(selected)));
    preview.setWindowTitle(list.List(selected));
}

std::uint32_t BuildFrameRate(const QString &text) {
    const double value = basic::numericValue(text);
    // The negated test also catches a value that is not a number. Both limits come before the
    // conversion, so it cannot overflow: 0.4 gives 1, 45 gives 30 and 12 stays 12.
    if (!(value >= 1)) return 1;
    if (value > 30) return 30;
    return static_cast<std::uint32_t>(std::max(1, basic::toInt32(value)));
}

QString BuildFileNameFor(const QString &captureFileName) {
    // Cuts without looking for a dot: shot.bmp becomes shot.avi. For an empty result
    // BuildAviFromBitmaps sets no preset.
    if (captureFileName.size() < 3) return {};
    return captureFileName.left(captureFileName.size() - 3) + QStringLiteral("avi");
}

namespace {

// One run of the Build command after the save dialog: the handles it obtains, released in
// the order the AVI file calls expect whatever step failed.
class MovieBuild {
public:
    explicit MovieBuild(QString fileName)
        : fileName_(std::move(fileName)) {}
    ~MovieBuild() { release(); }

    avi::HRESULT run();

private:
    avi::HRESULT writeFrames();
    void setCaption(const QString &caption) {
        MultiImage::instance().setWindowTitle(caption);
        letPendingEventsRun();
    }
    void release();

    QString fileName_;
    avi::PAVIFILE file_ = nullptr;
    avi::PAVISTREAM video_ = nullptr;
    avi::PAVISTREAM compressed_ = nullptr;
    avi::AVICOMPRESSOPTIONS options_{};
    // True while options_ holds what the compression dialog allocated, which release() must then
    // free.
    bool optionsChosen_ = false;
    cDib first_;
};

// Works down a chain in which each step needs the one before: file, stream, compressed stream,
// format, frames. A failing AVI call returns its code at once for BuildAviFromBitmaps to report,
// and the destructor does the cleanup.
avi::HRESULT MovieBuild::run() {
    if (const avi::HRESULT opened =
            avi::AVIFileOpen(&file_, fileName_, avi::OF_WRITE | avi::OF_CREATE);
        opened != avi::AVIERR_OK)
        return opened;
    ui::ListBox &list = *band().lstDIBList;
    list.setListIndex(0);
    if (list.ListIndex() < 0 || !first_.CreateFromFile(list.List(list.ListIndex()))) {
        ui::MsgBox(QStringLiteral("Could not load first bitmap file."),
                   ui::vbExclamation | ui::vbOKOnly);
        // The user has already had a message, so success is returned to keep the caller from
        // showing a second one.
        return avi::AVIERR_OK;
    }
    setCaption(QStringLiteral("Reading first image..."));

    avi::AVISTREAMINFO header;
    header.fccType = avi::streamtypeVIDEO;
    // Rate divided by scale is the number of frames per second, so with a scale of 1 a rate of 12
    // means 12 frames a second.
    header.dwScale = 1;
    header.dwRate = BuildFrameRate(band().AVIBuildFPS->Text());
    header.dwSuggestedBufferSize = static_cast<std::uint32_t>(first_.SizeImage());
    header.rcFrame = {0, 0, first_.Width(), first_.Height()};
    if (const avi::HRESULT created = avi::AVIFileCreateStream(file_, &video_, header);
        created != avi::AVIERR_OK)
        return created;
    setCaption(QStringLiteral("Initializing AVI File..."));

    avi::AVICOMPRESSOPTIONS *optionList[] = {&options_};
    const int chosen = avi::AVISaveOptions(&MultiImage::instance(),
                                           avi::ICMF_CHOOSE_KEYFRAME | avi::ICMF_CHOOSE_DATARATE, 1,
                                           &video_, optionList);
    // Cancel gives 0, the same value as AVIERR_OK, so the build ends without an error message. The
    // options are freed here because optionsChosen_ is still false and release() would pass them
    // by.
    if (chosen != 1) {
        avi::AVISaveOptionsFree(1, optionList);
        return chosen;
    }
    optionsChosen_ = true;
    if (const avi::HRESULT made = avi::AVIMakeCompressedStream(&compressed_, video_, &options_);
        made != avi::AVIERR_OK)
        return made;
    // The compressed stream must know the bitmap format before the first frame is written.
    if (const avi::HRESULT formatted = avi::AVIStreamSetFormat(
            compressed_, 0, first_.PointerToBitmapInfo(), first_.SizeBitmapInfo());
        formatted != avi::AVIERR_OK)
        return formatted;
    return writeFrames();
}

avi::HRESULT MovieBuild::writeFrames() {
    ui::ListBox &list = *band().lstDIBList;
    const int count = list.ListCount();
    cDib frame = first_;
    for (int i = 0; i < count; ++i) {
        list.setListIndex(i);
        const QString path = list.List(i);
        // The count starts at 0, so three files show 0/2, 1/2 and 2/2. The path is filled in last,
        // so a percent sign in it is not taken for a place marker.
        setCaption(QStringLiteral("Writing (%1/%2) - %3 ...").arg(i).arg(count - 1).arg(path));
        // An entry that can no longer be read, or that changed format since it was added,
        // repeats the frame before it, so the movie keeps its length and its timing.
        cDib next;
        if (next.CreateFromFile(path) && next.Width() == first_.Width() &&
            next.Height() == first_.Height() && next.BitCount() == first_.BitCount() &&
            next.SizeImage() == first_.SizeImage())
            frame = next;
        if (const avi::HRESULT written = avi::AVIStreamWrite(
                compressed_, i, 1, frame.PointerToBits(), frame.SizeImage(), avi::AVIIF_KEYFRAME);
            written != avi::AVIERR_OK)
            return written;
        MultiImage &preview = MultiImage::instance();
        preview.MasterImage->setPicture(QImage(path));
        preview.MasterImage->repaint();
    }
    setCaption(QStringLiteral("Finished. (%1 frames)").arg(count));
    return avi::AVIERR_OK;
}

// The streams go before the file they belong to. Each handle is set to null as it is released, so
// a second call does nothing.
void MovieBuild::release() {
    if (optionsChosen_) {
        avi::AVICOMPRESSOPTIONS *optionList[] = {&options_};
        avi::AVISaveOptionsFree(1, optionList);
        optionsChosen_ = false;
    }
    if (video_) avi::AVIStreamRelease(std::exchange(video_, nullptr));
    if (compressed_) avi::AVIStreamRelease(std::exchange(compressed_, nullptr));
    if (file_) avi::AVIFileRelease(std::exchange(file_, nullptr));
}

} // namespace

void BuildAviFromBitmaps() {
    ui::CommonDialog &dialog = Master::instance().MasterDialog;
    // Without a usable capture name the dialog keeps the name it already holds.
    if (const QString preset = BuildFileNameFor(Globals.CaptureFileName); !preset.isEmpty())
        dialog.FileName = preset;
    dialog.Filter = QStringLiteral("Video Clip AVI (*.avi)|*.avi");
    try {
        dialog.ShowSave();
    } catch (const basic::RuntimeError &error) {
        if (error.number() == basic::ErrDialogCancelled) return;
        throw;
    }
    const QString fileName = dialog.FileName;
    avi::AVIFileInit();
    avi::HRESULT error = avi::AVIERR_OK;
    {
        // The inner block ends this object's life, and so releases the handles, before AVIFileExit
        // shuts the library down.
        MovieBuild build(fileName);
        error = build.run();
    }
    avi::AVIFileExit();
    if (error != avi::AVIERR_OK)
        ui::MsgBox(QStringLiteral("There was an error writing ") + fileName,
                   ui::vbCritical | ui::vbOKOnly);
}

} // namespace studio
