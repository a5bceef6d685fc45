// The frame-grabber board library (the iss_ calls): boards named by number from 1, opened on
// a window they draw their live picture into, with picture settings, a signal status and
// saving the current picture as a BMP file. There is no board hardware on Linux, so every
// board is simulated: a moving colour-bar picture that its settings visibly change.
// MORVANEL_FRAMEGRABBER lists the boards, one item a board, separated by commas: the board
// type number, then any of ":noinfo" (its information cannot be read), ":nosignal=N" and
// ":nosync=N" (the signal, or the sync level, reads as lost for the next N status queries,
// then comes back) and ":still" (the picture does not move). Unset or empty: no boards.
// GUI thread only.
#pragma once

#include "platform/win/Window.h"

#include <QImage>
#include <cstdint>

namespace framegrabber {

using HIDS = std::int32_t; // a board handle: the board's number

constexpr int IS_SUCCESS = 0;
constexpr int IS_NO_SUCCESS = -1;
// The value that asks a setting call for the current setting instead of changing it.
constexpr int IS_GET_VALUE = 0x8000;
// The second value of a saturation query for V.
constexpr int IS_GET_SATURATION_V = 0x8001;
// iss_BoardStatus: the video signal query.
constexpr int IS_SIGNAL_STATUS = 5;
// iss_SetRopEffect: the left-right mirror.
constexpr int IS_SET_ROP_MIRROR_LR = 8;

constexpr int BoardMemoryWidth = 768;
constexpr int BoardMemoryHeight = 576;

// The 64-byte board information record; text fields are blank-padded, not terminated.
struct BOARDINFO {
    char SerNo[12];
    char ID[20];
    char Version[10];
    char Date[12];
    std::uint8_t Select;
    std::uint8_t Type;
    char Reserved[8];
};
static_assert(sizeof(BOARDINFO) == 64);

int iss_GetNumberOfDevices();
// Opens the board *board and makes window the place its live picture shows; *board becomes
// the board handle.
int iss_InitBoard(HIDS *board, win::HWND window);
// Closes the board, stops its picture and frees its image memory.
int iss_ExitBoard(HIDS board);
int iss_SetErrorReport(int board, int mode);
int iss_GetBoardInfo(HIDS board, BOARDINFO *info);

// The memory stays the board's: it is freed by iss_ExitBoard.
int iss_AllocImageMem(HIDS board, int width, int height, int bitsPerPixel, char **address,
                      int *memoryId);
int iss_SetImageMem(HIDS board, char *address, int memoryId);
// The size of the live picture in the window, in pixels.
int iss_SetImageSize(HIDS board, int width, int height);
int iss_SetDisplayMode(HIDS board, int mode);
int iss_CaptureVideo(HIDS board, int wait);
int iss_SetScaler(HIDS board, float factor, int mode);
int iss_UpdateDisplay(HIDS board);
// Writes the current picture as a BMP file, whole or not at all.
int iss_SaveImage(HIDS board, const char *fileName);
// With IS_SIGNAL_STATUS: 1 while a video signal is present, 0 without one.
int iss_BoardStatus(HIDS board, int which, int query);

// Setting calls: apply the value, or with IS_GET_VALUE return the current setting (or -1
// for a lost sync from iss_SetSyncLevel).
int iss_SetContrast(HIDS board, int value);   // 0 to 511
int iss_SetBrightness(HIDS board, int value); // 0 to 255
int iss_SetHue(HIDS board, int value);        // 0 to 256
int iss_SetAGC(HIDS board, int value);        // 0 or 1
int iss_SetSyncLevel(HIDS board, int value);  // 0 or 1
int iss_SetVideoInput(HIDS board, int value); // 0 to 7
int iss_SetVideoMode(HIDS board, int value);  // 0 to 3
int iss_SetColorMode(HIDS board, int value);  // 0 to 7
// (u, v) applies both; (IS_GET_VALUE, -1) returns U, (-1, IS_GET_SATURATION_V) returns V.
int iss_SetSaturation(HIDS board, int u, int v);
int iss_SetRopEffect(HIDS board, int effect, int parameter, int reserved);

// Beyond the vendor's calls: the board's current picture in memory, for a caller that
// would otherwise save it to a file only to load it again. Null when the board is not
// capturing.
QImage currentImage(HIDS board);

// The number of boards open now, for checks that closing frees them.
int openBoardCount();

} // namespace framegrabber
