// The door every user-visible text of the webcam, the screen capture utility, the capture
// engine and the update control passes through before it is shown, and the temporary folder
// those programs write their scratch files to.
#pragma once

#include <QString>
#include <cstdint>

namespace languageroutines {

// The text to show for an English literal; the catalog is read once per process.
QString TranslateText(const QString &text, std::int16_t flag = 0);

// The temporary folder with a trailing "/", as callers append a file name to it directly.
QString TempFolder();

} // namespace languageroutines
