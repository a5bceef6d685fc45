// The real screen capture utility as its own process on a private X display without a
// notification area, where its setup window carries the tray menu in its menu bar. Its
// windows are told apart from another copy's by its process; it is driven as a user drives
// it: the menu opened by a click and its entries chosen by keys, the compressor typed in its
// dialog, the start box answered by Return.
#pragma once

#include "tests/platform/screen/ProgramOnDisplay.h"

#include <QString>

class PemrickOnDisplay {
public:
    explicit PemrickOnDisplay(const QString &display);

    // Stores the movie and its frame rate in the program's settings and starts it; false when
    // its setup window did not show.
    bool start(const QString &movie, int framesPerSecond);
    // Opens the menu and takes the entry that many Down presses reach (disabled ones are
    // passed over: 1 is "Record" or "Stop", 2 "Snapshot" while recording); false when the menu
    // did not open or did not close.
    bool choose(int downs);
    // "Record", the compressor chosen in its dialog by typing the start of its name ("" keeps
    // full frames), OK in the start box; false when a window did not show.
    bool record(const QString &compressor);
    // Whether a box of the program's own failures (titled "Pemrick") shows.
    bool showsFailureBox() const;
    // Ends it with SIGTERM; its exit status, -1 when it did not end by itself.
    int end();

private:
    QString titled(const QString &pattern, int waitMs) const;

    ProgramOnDisplay program_;
    QString setup_;
};
