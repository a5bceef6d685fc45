// The AVI builder: a list of BMP files of one size and colour depth, kept in the main window's
// builder band, becomes an AVI movie with one key frame per file, compressed as the user
// chooses. Reads bitmaps with cDib, shows the current one in the preview window MultiImage
// (whose caption is also the progress line), and writes through the AVI file calls.
#pragma once

#include <QString>
#include <cstdint>

namespace studio {

// The format every bitmap of the list shares, fixed by the first one accepted into an empty
// list.
struct BuilderFormat {
    bool FormatFixed = false;
    std::int32_t FirstWidth = 0;
    std::int32_t FirstHeight = 0;
    std::int32_t FirstBitCount = 0;
};
extern BuilderFormat BuilderState;

enum class BitmapSource { Dialog, FolderSearch };
enum class MoveDirection { Up, Down };

// The "add" command: bitmaps chosen in a multiple-selection open dialog.
void AddBitmapFiles();
// Adds one bitmap to the end of the list when it has the list's format; a bitmap of another
// format is refused with a message (dialog) or silently (folder search).
void AddBitmapToList(const QString &path);
void AddBitmapFromFolder(const QString &path);
// The "Group Selection" command: every plain file of one folder matching a mask.
void AddBitmapsFromFolder();
void MoveSelectedBitmap(MoveDirection direction);
void DeleteSelectedBitmap();
// Empties the list, closes the preview and forgets the format.
void ClearBitmapList();
// Shows the selected entry in the preview window.
void ShowSelectedBitmap();
// The Build command.
void BuildAviFromBitmaps();

// The frame rate a frame-rate text gives: its leading number, rounded, kept within 1 to 30.
std::uint32_t BuildFrameRate(const QString &text);
// The save dialog's first name for a capture file name: its last three characters become
// "avi"; empty for a name too short to have them.
QString BuildFileNameFor(const QString &captureFileName);

} // namespace studio
