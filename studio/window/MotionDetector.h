// The main window's motion detector: a colour figure of the live picture (the mean colour
// number of a coarse grid of points) compared from tick to tick; a change beyond the motion
// sensitivity starts the operation of the visible mode or takes a shot of the running
// series. The frame comes through the in-process frame slot, never the user's clipboard.
#pragma once

#include <QImage>
#include <cstdint>

namespace studio {

// One tick of the main window's MotionTimer.
void MotionDetectorTick();

// The mean colour number (red + 256 green + 65536 blue) of the grid over the frame: rows
// and columns about a tenth of the frame height apart, the grid laid out in the
// HIMETRIC-over-twips measure of the screen, so it reaches past the frame, where points
// count -1. 0 for an empty frame.
double MotionFigure(const QImage &frame, double dotsPerInch);

// The figure as a whole per cent of the reference, rounded down; a change of exactly the
// sensitivity does not fire.
std::int16_t MotionPercent(double average, double reference);
bool MotionFires(std::int16_t percent, std::int16_t sensitivity);

} // namespace studio
