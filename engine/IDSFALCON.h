// What the engine keeps about frame-grabber boards beside the board library: the colour mode
// that matches the screen, and BoardSettings, the per-board picture settings of the settings
// store (application "Halvane", one section per board) that a connection applies and the
// board setup dialog's OK button writes.
#pragma once

#include "platform/com/ControlExport.h"

#include <QString>
#include <cstdint>

namespace MORVANEL_CONTROL_EXPORT idsfalcon {

// The board library's colour mode for a screen depth: 8 → 7, 15 → 3, 16 → 2, 24 → 1, else 0.
std::int32_t ColorModeForDepth(std::int16_t bitsPerPixel);
// Bits per pixel of the screen the engine shows on.
std::int16_t ScreenColorDepth();
std::int32_t ScreenColorMode();

constexpr const char *SettingsApplication = "Halvane";
// "FEB" and the board number with at least five digits: board 1 has "FEB00001".
QString BoardSection(std::int32_t board);

struct BoardSettings {
    std::int32_t DisplayMode = 1;
    std::int32_t Contrast = 256;
    std::int32_t Brightness = 128;
    std::int32_t SatU = 254;
    std::int32_t SatV = 180;
    std::int32_t Hue = 128;
    std::int32_t AGC = 1;
    std::int32_t SyncLevel = 0;
    std::int32_t VideoInput = 0;
    std::int32_t VideoMode = 0;
    std::int32_t ColorMode = 2;
    std::int32_t Mirror = 0;
};

// The stored settings of a board, each key with its default when it is missing; a value
// counts by the number it starts with (0 when none).
BoardSettings ReadBoardSettings(std::int32_t board);

// The board library's display mode for a stored "DisplayMode" (0 → 1, 1 → 66, 2 → 258);
// 0 for a value that selects none.
std::int32_t DisplayModeCode(std::int32_t storedMode);

} // namespace idsfalcon
