// Windows of a private X display found and driven as a user would, through xdotool: by their
// titles, with real key presses and clicks that pass through the X server.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace xdo {

// Runs xdotool on the display; its output, or nothing when it failed.
std::optional<QByteArray> run(const QString &display, const QStringList &arguments);

// The visible windows whose title matches the pattern (a regular expression), oldest first.
QStringList visibleWindows(const QString &display, const QString &titlePattern);

struct Geometry {
    int width = 0;
    int height = 0;
};
Geometry geometryOf(const QString &display, const QString &window);

// A click with the left button at a point of the window, after the pointer has rested there
// (a button takes a press only once the pointer has entered it).
bool clickAt(const QString &display, const QString &window, int x, int y);
// Gives the window the keyboard and presses the key there.
bool pressKey(const QString &display, const QString &window, const QString &key);

} // namespace xdo
