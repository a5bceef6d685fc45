/*
 * Reads the number at the head of a text, narrows a double to an integer and prints a double as
 * text. Reading is forgiving: a text without a number gives 0. The integer conversions are strict
 * and throw instead of wrapping or clamping.
 */
#include "platform/basic/Numeric.h"

#include "platform/basic/RuntimeError.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace basic {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t skipDigits(std::string_view text, size_t at) {
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// Length of the leading number of text (after its blanks), 0 when there is none.
size_t leadingNumberLength(std::string_view text) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t intStart = at;
    at = skipDigits(text, at);
    size_t digits = at - intStart;
    if (at < text.size() && text[at] == '.') {
        const size_t fracStart = at + 1;
        const size_t fracEnd = skipDigits(text, fracStart);
        digits += fracEnd - fracStart;
        at = fracEnd;
    }
    // A sign or a point alone is no number: "-." gives 0, while "-.5" and "5." have one digit each
    // and count.
    if (digits == 0) return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // The exponent joins the number once a digit follows it: "2e+" ends after the 2, "2e+3" is
        // taken whole.
        size_t exp = at + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        const size_t expEnd = skipDigits(text, exp);
        if (expEnd > exp) at = expEnd;
    }
    return at;
}

template <typename Int> Int roundChecked(double value) {
    // NaN compares false with both limits below and would reach the cast, so it is turned away
    // first.
    if (std::isnan(value)) throw RuntimeError(ErrOverflow);
    const double rounded = std::nearbyint(value); // default rounding mode: half to even
    // The range is tested after rounding: for 16 bits 32767.4 becomes 32767 and passes, 32767.5
    // becomes 32768 and throws.
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        throw RuntimeError(ErrOverflow);
    return static_cast<Int>(rounded);
}

} // namespace

double numericValue(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    text.remove_prefix(start);
    const size_t length = leadingNumberLength(text);
    if (length == 0) return 0.0;
    // strtod needs a terminated string, and the cut keeps it from reading more than was measured,
    // such as the hexadecimal "0x10", which counts as 0 here.
    const std::string number(text.substr(0, length));
    const double value = std::strtod(number.c_str(), nullptr);
    return value; // beyond double range this is infinite, which every conversion reports as
                  // overflow
}

double numericValue(const QString &text) {
    const QByteArray latin = text.toLatin1();
    return numericValue(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

int16_t toInt16(double value) {
    return roundChecked<int16_t>(value);
}
int32_t toInt32(double value) {
    return roundChecked<int32_t>(value);
}

QString numberText(double value, SignSpace signSpace) {
    QString text = QString::number(value, 'g', 15);
    if (signSpace == SignSpace::With && value >= 0) text.prepend(QLatin1Char(' '));
    return text;
}

} // namespace basic
