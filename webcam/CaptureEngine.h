// The type of the capture engine the webcam's main window hosts as Mira: the engine control
// of the Halvane library, named once here.
#pragma once

#include "engine/MorvanelVideoEngine.h"

namespace webcam {

using CaptureEngine = MorvanelVideoEngine;

} // namespace webcam
