/*
 * Passes string settings to and from the per-user store and turns stored texts into numbers and
 * back. Protected values take a longer path: their UTF-8 bytes are sealed and written as Base64,
 * and reading undoes these steps in reverse order. Numbers are parsed by LeadingNumber, on which
 * LeadingInteger builds its rounded result.
 */
#include "common/programsettings/ProgramSettings.h"

#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/protect/DataProtection.h"
#include "platform/settings/SettingsStore.h"

#include <cmath>
#include <limits>

namespace programsettings {

namespace {

QString withoutBlanks(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n')) kept += c;
    return kept;
}

// The digits after "&H" or "&O", wrapped to a signed 32-bit value as the store's writers
// produced them.
double radixNumber(const QString &digits, int radix) {
    std::uint32_t value = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        // The first character that is no digit of the radix ends the number, such as the closing
        // "&" of "&HFF&".
        if (digit < 0 || digit >= radix) break;
        // Unsigned arithmetic wraps without undefined behaviour, so "&HFFFFFFFF" ends as -1 after
        // the cast below.
        value = value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(digit);
    }
    return static_cast<double>(static_cast<std::int32_t>(value));
}

} // namespace

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue) {
    return settings::getSetting(application, section, key, defaultValue);
}

void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value) {
    settings::saveSetting(application, section, key, value);
}

std::optional<QString> ReadProtectedSetting(const QString &application, const QString &section,
                                            const QString &key) {
    const QString stored = settings::getSetting(application, section, key, QString());
    // Tested before decoding, so that a missing or empty value gives "" and not the nullopt that
    // means unreadable.
    if (stored.isEmpty()) return QString();
    const QByteArray sealed =
        QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors gives an empty array for malformed text, so a damaged value
    // counts as unreadable.
    if (sealed.isEmpty()) return std::nullopt;
    const std::optional<QByteArray> plain = protect::unprotectBytes(sealed);
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

void WriteProtectedSetting(const QString &application, const QString &section, const QString &key,
                           const QString &plain) {
    // An empty text is stored unsealed as "", which ReadProtectedSetting gives back as an empty
    // value.
    const QString stored =
        plain.isEmpty() ? QString()
                        : QString::fromLatin1(protect::protectBytes(plain.toUtf8()).toBase64());
    settings::saveSetting(application, section, key, stored);
}

double LeadingNumber(const QString &text) {
    const QString compact = withoutBlanks(text);
    if (compact.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return radixNumber(compact.mid(2), 16);
    if (compact.startsWith(QLatin1String("&O"), Qt::CaseInsensitive))
        return radixNumber(compact.mid(2), 8);
    return basic::numericValue(compact);
}

QString SignedNumberText(double number) {
    return basic::numberText(number, basic::SignSpace::With);
}

int LeadingInteger(const QString &text, int fallback) {
    try {
        // Text without a number does not lead to fallback, because LeadingNumber gives 0 for it.
        return basic::toInt32(LeadingNumber(text));
    } catch (const basic::RuntimeError &) {
        return fallback;
    }
}

} // namespace programsettings
