// The screen capture utility's settings tree: strings under "Pemrick" / "Config", read once at
// the start (the size list's index by the setup window's load) and written only when the
// setup window is confirmed.
#pragma once

#include <QString>
#include <cstdint>

namespace screencap {

inline const QString SettingsApplication = QStringLiteral("Pemrick");
inline const QString SettingsSection = QStringLiteral("Config");

QString readRecorderSetting(const QString &key, const QString &defaultValue);
// Throws basic::RuntimeError when the store cannot be written.
void writeRecorderSetting(const QString &key, const QString &value);

// The default movie: "screen.avi" in the folder, with one "/" between them.
QString defaultMoviePath(const QString &currentDirectory);

// The stored values as the start reads them; a value that is no number reads as 0.
std::int16_t storedCaptureMode();
QString storedFilePath(const QString &currentDirectory);
std::int32_t storedFrameRate();
bool storedResize(); // only the exact "Yes" means yes
int storedResolution();

} // namespace screencap
