#include "common/windowsapi/WindowsAPI.h"

#include "platform/settings/SettingsStore.h"

#include <QCoreApplication>

namespace windowsapi {
namespace {

const QString EncodeSettingsApp = QStringLiteral("MORVANEL");
const QString EncodeSettingsSection = QStringLiteral("EncodeString");

// A stored value that is not a 16-bit whole number keeps the default: a typo in the store
// must not change every encoding silently.
int storedInt16(const QString &key, int defaultValue) {
    bool ok = false;
    const short value =
        settings::getSetting(EncodeSettingsApp, EncodeSettingsSection, key).trimmed().toShort(&ok);
    return ok ? value : defaultValue;
}

// The ANSI code of a character; characters outside Latin-1 become "?", as the conversion to
// the ANSI code page does.
int ansiCode(QChar c) {
    return c.unicode() <= 0xFF ? c.unicode() : '?';
}

void letPendingEventsRun() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

} // namespace

int encodeShift() {
    return storedInt16(QStringLiteral("Shift"), DefaultEncodeShift);
}
int encodeWrap() {
    return storedInt16(QStringLiteral("Wrap"), DefaultEncodeWrap);
}

QString EncodeString(int mode, const QString &text) {
    if (mode != 1 && mode != 2) return {};
    const int shift = mode == 2 ? encodeShift() : 0;
    const int wrap = mode == 2 ? encodeWrap() : 0;
    QString encoded;
    for (QChar c : text) {
        const int code = ansiCode(c);
        if (mode == 1) {
            encoded += QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
        } else {
            int moved = code + shift;
            if (moved > 255) moved -= wrap;
            if (moved < 0 || moved > 255) return {};
            encoded += QChar(moved);
        }
        letPendingEventsRun();
    }
    return encoded;
}

} // namespace windowsapi
