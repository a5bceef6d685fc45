// Sounds: a WAV file played without holding up the caller; the desktop's beep when the file
// is missing or nothing can play it.
#pragma once

#include <QString>

namespace shell {

enum class SoundResult { Played, Beeped };

// The player is the setting "MORVANEL" / "Sound" / "Player" (default "ffplay -nodisp -autoexit
// -loglevel quiet"), given the file as its last argument.
SoundResult playSound(const QString &wavPath);

} // namespace shell
