// A known picture on a private X screen for the screen capture tests: rectangles filled by
// XCB calls of the test's own in colours packed by the screen's visual (so a 16-bit screen
// shows them as well as a 24-bit one), and RandR monitors laid over the screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

namespace screen_pattern {

struct Fill {
    QRect area;
    QColor colour;
};

// Four quadrants of pure colours over the whole screen.
std::vector<Fill> quadrants(int width, int height);
// Fills the areas of the display's root window in order; true once the server drew them.
bool paint(const QString &display, const std::vector<Fill> &fills);
// Shows the areas as windows of their own, in the order given, kept until the display ends.
// The server itself draws such a window again whenever something that covered it goes, as it
// never does for what was painted onto the root window.
bool showWindows(const QString &display, const std::vector<Fill> &fills);
// Declares monitors by their rectangles; the one at primaryIndex is the primary monitor.
bool setMonitors(const QString &display, const std::vector<QRect> &monitors, int primaryIndex);
// Gives the screen a new size, as a display settings tool does: its one output shows a mode of
// that size (no larger than the size the server started with).
bool resizeScreen(const QString &display, int width, int height);

// The colour a screen of that many bits per pixel shows for a colour (5-6-5 at 16 bits).
QColor shownColour(const QColor &colour, int depth);
// Whether every pixel of the picture's area is within tolerance of the colour.
bool areaIs(const QImage &picture, const QRect &area, const QColor &colour, int tolerance = 8);

} // namespace screen_pattern
