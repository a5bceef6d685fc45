// The type of the capture engine the webcam's main window hosts as Mira: the one place that
// names it, so the engine control of the Halvane library takes the stand-in's place here.
#pragma once

#include "webcam/StandInEngine.h"

namespace webcam {

using CaptureEngine = StandInEngine;
// The stand-in sees no motion: the motion command stays disabled while it is hosted.
inline constexpr bool EngineDetectsMotion = false;

} // namespace webcam
