// The capture window's two procedures and the status pump's work: the status callback only
// notes what the capture window reports, the replacing window procedure adds the mouse
// commands over the live video, and UpdateCaptureStatus (called by the main window's 100 ms
// status pump) shows frames, time and dropped frames and finishes a capture once it has ended.
// Talks to the capture window through the MSVIDEO wrappers, to the main window's controls and
// to StudioGlobals.
#pragma once

#include "platform/win/Window.h"

#include <QString>
#include <cstdint>

namespace studio {

// The status procedure the capture window calls: notes the id, and the end of a capture.
win::LRESULT CaptureStatusCallback(win::HWND window, int statusId, const char *text);

// The capture window's procedure while a driver is connected: passes every message on, pops
// up the video settings menu on a right-button release, drags the form on a left-button press,
// and answers 0 to everything.
win::LRESULT CaptureWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam);

// One tick of the status pump with the last status id. A frame rate of 0 while frames are
// counted raises the division-by-zero error to the caller.
void UpdateCaptureStatus(std::int16_t statusId);

// The end of a capture that the status pump has not yet seen is finished now, while the main
// window still shows the operation that made it, so that it cannot end a later one.
void FinishEndedCapture();

// The texts of a running capture, from its counts. The time is hours, minutes, seconds and
// the frame within the second, each at least two digits; a rate of 0 raises the
// division-by-zero error.
QString CaptureTimeText(std::uint32_t frames, std::int32_t framesPerSecond);
struct DroppedFramesText {
    QString text;
    std::uint32_t color; // red over the drop limit, else green
};
DroppedFramesText DroppedFramesOf(std::uint32_t frames, std::uint32_t dropped,
                                  std::uint32_t percentDropForError);

} // namespace studio
