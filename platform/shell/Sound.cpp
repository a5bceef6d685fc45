/*
 * Hands the file to a configured player program and falls back to the beep.
 */
#include "platform/shell/Sound.h"

#include "platform/settings/SettingsStore.h"
#include "platform/shell/Programs.h"

#include <QApplication>
#include <QFileInfo>

namespace shell {

SoundResult playSound(const QString &wavPath) {
    if (QFileInfo(wavPath).isFile()) {
        const QString player = settings::getSetting(
            QStringLiteral("MORVANEL"), QStringLiteral("Sound"), QStringLiteral("Player"),
            QStringLiteral("ffplay -nodisp -autoexit -loglevel quiet"));
        // Played means only that the player started: it runs detached, so its own later failure
        // brings no beep.
        if (startCommand(player, {wavPath})) return SoundResult::Played;
    }
    QApplication::beep();
    return SoundResult::Beeped;
}

} // namespace shell
