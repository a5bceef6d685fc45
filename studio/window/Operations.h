// Running an operation: the studio's one entry for starting and stopping what the visible
// capture mode does (record a movie, take one stamped still into the image window, or start
// and stop a multiple-image series with its trigger). The record button, the motion
// detector and the automatic start call it; it works on the main window's controls, the
// shared state and the capture window.
#pragma once

namespace studio {

void RunOperation(bool start);

} // namespace studio
