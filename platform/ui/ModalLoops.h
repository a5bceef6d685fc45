// The end of every modal loop when the process has been asked to end: the open message boxes,
// dialogs and menus close as a cancel would close them, and from then on every one that opens
// closes again at once, so the code waiting on them runs on to the program's own end.
#pragma once

namespace ui {

void endModalLoops();
// Whether endModalLoops has been called in this process.
bool modalLoopsEnding();

} // namespace ui
