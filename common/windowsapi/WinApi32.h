// Small operating-system services and conversions the studio's capture core uses: time
// arithmetic, bit and byte strings for RIFF size fields, the system information program,
// registry look-ups (answered from the per-user settings store), replacing a window's
// procedure, and free disk space. Talks to platform/win, platform/shell and the settings store.
#pragma once

#include "common/windowsapi/WindowsAPI.h"
#include "platform/win/Window.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace windowsapi {

// Time arithmetic over non-negative counts of seconds.
std::int32_t SecondsToHours(std::int32_t seconds);
std::int32_t SecondsToMinutes(std::int32_t seconds); // within the hour
std::int32_t SecondsToSeconds(std::int32_t seconds); // within the minute
// 3600 h + 60 m + s, a negative hour or minute term counting as 0; overflow outside 32 bits.
std::int32_t HmsToSeconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

// Bit strings: most significant digit first.
QString ByteToBitString(std::int16_t value);         // at least 8 digits
QString DwordToBitString(std::uint32_t value);       // 32 digits
std::int16_t BitStringToByte(const QString &bits);   // character 1 weighs 128
std::uint32_t BitStringToDword(const QString &bits); // character 1 weighs 2^31; missing = 0
// Byte strings: least significant byte first.
QByteArray DwordToBytes(std::uint32_t value);
std::uint32_t BytesToDword(const QByteArray &bytes); // fewer than 4 bytes: invalid call

// Starts the system information program, or tells the user it is unavailable.
void ShowSystemInformation();

// Registry roots as the callers name them.
enum RegistryRoot : std::uint32_t {
    HKEY_CURRENT_USER = 0x80000001,
    HKEY_LOCAL_MACHINE = 0x80000002,
};
// Reads a value the programs used to find in the registry. Here such values are per-user
// settings, so no administrator rights are needed; a value with no setting behind it is not
// found. False (and text "") when not found.
bool QueryRegistryValue(std::uint32_t root, const QString &keyPath, const QString &valueName,
                        QString &text);

// The one window whose procedure is replaced, at most one at a time: the replaced procedure
// is kept here until the window is unhooked.
extern std::intptr_t KeptWindowProc;
void HookWindowProc(win::HWND window, std::intptr_t procedure);
void UnhookWindowProc(win::HWND window);

// Free bytes of the file system holding a path (a drive root such as "C:\" maps to the home
// folder; a Linux path of any length names its own file system); 0 when it cannot be asked.
std::int64_t GetDiskFreeBytes(const QString &path);

} // namespace windowsapi
