// The capture library's free calls: creating a capture window (then driven by messages to its
// handle) and the few questions the messages cannot answer.
#pragma once

#include "platform/capture/CaptureDriver.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/clipboard/Clipboard.h"

#include <QImage>
#include <QString>

namespace capture {

constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;

// A new capture window inside parent (a top-level window when parent is 0), 0 on failure.
win::HWND capCreateCaptureWindowA(const char *windowName, std::uint32_t style, int x, int y,
                                  int width, int height, win::HWND parent, int id);

// The end of a capture stays noted until asked for: true once for every capture (streaming
// or single-frame) that ended since the last call, whatever status ids came after it.
bool capCaptureEnded(win::HWND window);

// Why the last message that failed on this window failed, empty when none did. Once a capture
// has ended: why it ended, with what its file keeps ("disk full: 90 frames kept", "no frame
// captured"), empty when the user or the time limit ended it.
QString capLastError(win::HWND window);

// The window's current frame in memory, for a part of a program that measures frames and
// would otherwise save each one to a file only to load it again. Null when the window has
// no driver connected.
QImage capCurrentFrame(win::HWND window);

// Where WM_CAP_EDIT_COPY puts the frame: the in-process frame slot by default (frames handed
// between parts of a program); a program whose copy is the user's own command asks for Both.
void capSetEditCopyTarget(win::HWND window, clipboard::Target target);

} // namespace capture
