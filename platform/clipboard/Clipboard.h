// The clipboard. A program that only hands a frame from one of its parts to another (the
// engine's stills, the motion detectors' polling) uses the in-process frame slot, so the
// user's own clipboard is never overwritten behind their back; commands the user gives to
// copy a picture put it on the desktop clipboard (QClipboard) as well.
// GUI thread only, like everything the programs do.
#pragma once

#include <QImage>

namespace clipboard {

enum class Target {
    FrameSlot, // the in-process slot
    Desktop,   // the desktop clipboard the user sees
    Both,      // writing: both; reading: the slot, or the desktop when the slot is empty
};

// Puts the picture on the target; a null picture empties it. The slot shares the picture's
// pixels, as Qt's pictures share them (a change on either side copies them first), so a frame
// handed from one part to another is never copied; a picture made over a buffer of the
// caller's own must be copied (QImage::copy) before it is put here, as Qt asks of such pictures.
void setFrame(const QImage &frame, Target target = Target::FrameSlot);

// The picture the target holds, or a null image when it holds none.
QImage frame(Target source = Target::FrameSlot);

bool hasFrame(Target source = Target::FrameSlot);

// Empties the target (the desktop clipboard loses whatever it held, picture or text).
void clear(Target target = Target::FrameSlot);

} // namespace clipboard
