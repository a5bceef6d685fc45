#include "webcam/webserver/EncodeString.h"

#include "platform/settings/SettingsStore.h"

namespace webserver {

namespace {

// Stored rights files depend on these: they never change.
constexpr int DefaultShift = 13;
constexpr int DefaultWrap = 256;

int storedInt16(const QString &key, int defaultValue) {
    bool ok = false;
    const short value =
        settings::getSetting(QStringLiteral("MORVANEL"), QStringLiteral("EncodeString"), key)
            .trimmed()
            .toShort(&ok);
    return ok ? value : defaultValue;
}

// Characters outside Latin-1 become "?", as the conversion to the ANSI code page does.
int ansiCode(QChar c) {
    return c.unicode() <= 0xFF ? c.unicode() : '?';
}

} // namespace

QString EncodeString(int mode, const QString &text) {
    if (mode != 1 && mode != 2) return QString();
    const int shift = mode == 2 ? storedInt16(QStringLiteral("Shift"), DefaultShift) : 0;
    const int wrap = mode == 2 ? storedInt16(QStringLiteral("Wrap"), DefaultWrap) : 0;
    QString encoded;
    for (QChar c : text) {
        const int code = ansiCode(c);
        if (mode == 1) {
            encoded += QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
            continue;
        }
        int moved = code + shift;
        if (moved > 255) moved -= wrap;
        if (moved < 0 || moved > 255) return QString();
        encoded += QChar(moved);
    }
    return encoded;
}

} // namespace webserver
