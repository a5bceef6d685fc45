// Numbers as the programs read them out of texts: the leading number of a text, and
// conversions to 16- and 32-bit integers that round half to even and overflow loudly.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

namespace basic {

// The leading number of a text: blanks skipped, an optional sign, digits, an optional
// fraction and exponent; 0 when the text does not start with a number.
double numericValue(std::string_view text);
double numericValue(const QString &text);

// Nearest integer, halves to the even neighbour; RuntimeError(ErrOverflow) outside the range.
int16_t toInt16(double value);
int32_t toInt32(double value);

// A number as the language prints it: no exponent for ordinary values, no trailing zeros,
// positive numbers with a leading blank when withSignSpace asks for it.
enum class SignSpace { Without, With };
QString numberText(double value, SignSpace signSpace = SignSpace::Without);

} // namespace basic
