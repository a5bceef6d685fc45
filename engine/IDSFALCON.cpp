/*
 * Reads a board's stored settings and turns colour depths and stored display modes into numeric
 * codes. Each board has its own settings section, and each key falls back to its default
 * separately, so one missing value leaves the others as stored. Both code mappings answer 0 for
 * input they do not list.
 */
#include "engine/IDSFALCON.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/settings/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>

namespace idsfalcon {
namespace {

std::int32_t readKey(std::int32_t board, const char *key, std::int32_t defaultValue) {
    // Starts as the default, so that value is what remains if the read or the conversion fails
    // inside resumeNext.
    std::int32_t value = defaultValue;
    basic::resumeNext([&] {
        const QString text =
            settings::getSetting(QLatin1String(SettingsApplication), BoardSection(board),
                                 QLatin1String(key), QString::number(defaultValue));
        value = basic::toInt32(basic::numericValue(text));
    });
    return value;
}

} // namespace

std::int32_t ColorModeForDepth(std::int16_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 8:
        return 7;
    case 15:
        return 3;
    case 16:
        return 2;
    case 24:
        return 1;
    // A depth of 32 ends here, as does the 0 that ScreenColorDepth reports without a screen.
    default:
        return 0;
    }
}

std::int16_t ScreenColorDepth() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return static_cast<std::int16_t>(screen ? screen->depth() : 0);
}

std::int32_t ScreenColorMode() {
    return ColorModeForDepth(ScreenColorDepth());
}

// Board 3 gives "FEB00003"; a number of more than five digits is kept whole.
QString BoardSection(std::int32_t board) {
    return QStringLiteral("FEB%1").arg(board, 5, 10, QLatin1Char('0'));
}

BoardSettings ReadBoardSettings(std::int32_t board) {
    // The initial values of the fields serve as the defaults, each passed to readKey before it is
    // overwritten.
    BoardSettings s;
    s.DisplayMode = readKey(board, "DisplayMode", s.DisplayMode);
    s.Contrast = readKey(board, "Contrast", s.Contrast);
    s.Brightness = readKey(board, "Brightness", s.Brightness);
    s.SatU = readKey(board, "SatU", s.SatU);
    s.SatV = readKey(board, "SatV", s.SatV);
    s.Hue = readKey(board, "Hue", s.Hue);
    s.AGC = readKey(board, "AGC", s.AGC);
    s.SyncLevel = readKey(board, "SyncLevel", s.SyncLevel);
    s.VideoInput = readKey(board, "VideoInput", s.VideoInput);
    s.VideoMode = readKey(board, "VideoMode", s.VideoMode);
    s.ColorMode = readKey(board, "ColorMode", s.ColorMode);
    s.Mirror = readKey(board, "Mirror", s.Mirror);
    return s;
}

// A stored 0 gives 1, so a result of 0 always means a value outside 0 to 2.
std::int32_t DisplayModeCode(std::int32_t storedMode) {
    switch (storedMode) {
    case 0:
        return 1;
    case 1:
        return 66;
    case 2:
        return 258;
    default:
        return 0;
    }
}

} // namespace idsfalcon
