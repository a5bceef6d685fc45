// How the webcam program, the baby monitor and the screen capture utility keep their
// settings: string values in the per-user store read at the moment of use with each site's
// default, every number passing through the two conversions below, and passwords sealed for
// the user before they are written.
#pragma once

#include <QString>
#include <optional>

namespace programsettings {

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue);
// Throws basic::RuntimeError when the store cannot be written.
void WriteSetting(const QString &application, const QString &section, const QString &key,
                  const QString &value);

// A protected value: "" when the key is missing or empty, nothing when the stored value cannot
// be opened by this user (it must then never be taken for an empty password).
std::optional<QString> ReadProtectedSetting(const QString &application, const QString &section,
                                            const QString &key);
void WriteProtectedSetting(const QString &application, const QString &section, const QString &key,
                           const QString &plain);

// The number a stored text starts with. Blanks, tabs and line feeds are skipped wherever they
// stand ("1 2" is 12); "&H" and "&O" give hexadecimal and octal values as signed 32-bit
// numbers ("&H00FFFFFF&" is 16777215); no number at all is 0.
double LeadingNumber(const QString &text);

// Decimal, with a blank in place of the sign when not negative: " 30", "-1".
QString SignedNumberText(double number);

// LeadingNumber rounded half to even, for the sites that need a whole number; out-of-range
// values give fallback.
int LeadingInteger(const QString &text, int fallback = 0);

} // namespace programsettings
