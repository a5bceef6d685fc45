/*
 * Drives xdotool as a separate process for every request and turns its text output into window ids
 * and sizes. Everything goes through run, which puts the display in the child's environment only,
 * so the caller's own display setting stays as it is.
 */
#include "tests/platform/screen/XdoTool.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

namespace xdo {

// A tool that cannot start, takes over 15 seconds, crashes or exits with a code other than 0 gives
// nothing. Callers that return lists or sizes turn that into an empty value, so they do not tell
// failure from no result.
std::optional<QByteArray> run(const QString &display, const QStringList &arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(15000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

QStringList visibleWindows(const QString &display, const QString &titlePattern) {
    const auto found = run(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), titlePattern});
    if (!found) return {};
    QStringList windows = QString::fromLatin1(*found).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(windows.begin(), windows.end(),
              [](const QString &a, const QString &b) { return a.toULongLong() < b.toULongLong(); });
    return windows;
}

// Reads the size from the tool's text: "Geometry: 640x480" gives 640 and 480. A failed run or
// unknown text gives 0 by 0.
Geometry geometryOf(const QString &display, const QString &window) {
    const auto shown = run(display, {QStringLiteral("getwindowgeometry"), window});
    if (!shown) return {};
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)"))
            .match(QString::fromLatin1(*shown));
    if (!size.hasMatch()) return {};
    return {size.captured(1).toInt(), size.captured(2).toInt()};
}

bool clickAt(const QString &display, const QString &window, int x, int y) {
    // One xdotool run carries out the whole chain in order, with the 0.3 second rest between the
    // move and the click.
    return run(display, {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                         QString::number(x), QString::number(y), QStringLiteral("sleep"),
                         QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

bool pressKey(const QString &display, const QString &window, const QString &key) {
    // The --sync option holds the key back until the window has the focus; otherwise it could
    // reach another window.
    return run(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                         QStringLiteral("key"), key})
        .has_value();
}

} // namespace xdo
