// Window and shell helpers every program of the family links: the reversible text scrambler
// the web server checks credentials with, dragging borderless windows, opening documents,
// choosing folders, the Windows folder and system metrics in twips.
// Talks to the settings store (the scrambler's shift), platform/shell and platform/ui.
#pragma once

#include <QString>

class QWidget;

namespace windowsapi {

// Lets the user drag a form by its client area; call it when the left button goes down.
// With showSizeCursor the size-all arrows show while the form moves.
enum class DragCursor { Unchanged, SizeAll };
void DragForm(QWidget *form, DragCursor cursor = DragCursor::Unchanged);

// Opens a file, folder or URL with the desktop's program. The result follows the Windows
// convention the callers know: above 32 means started, 32 or below means it failed.
int ShellOpen(const QString &target);

// The chosen folder with one "/" appended, or "" when the user cancels. Both styles show the
// same folder chooser here; the flag is kept for the callers.
enum class BrowseStyle { Classic, NewStyle };
QString BrowseForFolder(QWidget *owner, const QString &title,
                        BrowseStyle style = BrowseStyle::Classic);

// The folder of the platform's own files ($XDG_DATA_HOME/morvanel) with one "/" appended.
QString GetWindowsFolder();

// A few system metrics, in twips: 4 caption height, 5/6 border width/height, 15 menu bar
// height, 45/46 edge width/height; any other index gives 0.
enum SystemMetric : int {
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CYMENU = 15,
    SM_CXEDGE = 45,
    SM_CYEDGE = 46,
};
double ScreenMetricTwips(int metricIndex);

// Mode 1: three decimal digits per character code. Mode 2: each code moved by the family's
// shift, wrapping above 255; "" when a code leaves 0-255. Any other mode: "".
// There is no decoding: a reader compares encodings.
QString EncodeString(int mode, const QString &text);

// The shift and wrap of mode 2, read from the settings store ("MORVANEL" / "EncodeString" /
// "Shift", "Wrap"). Stored rights files depend on them, so the defaults never change.
constexpr int DefaultEncodeShift = 13;
constexpr int DefaultEncodeWrap = 256;
int encodeShift();
int encodeWrap();

} // namespace windowsapi
