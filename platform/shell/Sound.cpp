#include "platform/shell/Sound.h"

#include "platform/settings/SettingsStore.h"
#include "platform/shell/Programs.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>

namespace shell {

SoundResult playSound(const QString &wavPath) {
    if (QFileInfo(wavPath).isFile()) {
        const QString player = settings::getSetting(
            QStringLiteral("MORVANEL"), QStringLiteral("Sound"), QStringLiteral("Player"),
            QStringLiteral("ffplay -nodisp -autoexit -loglevel quiet"));
        QStringList parts = QProcess::splitCommand(player);
        if (!parts.isEmpty()) {
            const QString program = parts.takeFirst();
            if (startProgram(program, parts << wavPath)) return SoundResult::Played;
        }
    }
    QApplication::beep();
    return SoundResult::Beeped;
}

} // namespace shell
