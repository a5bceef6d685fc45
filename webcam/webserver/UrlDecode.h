// Decoding of the parameters of command paths: "+" is a blank, "%" and two hexadecimal digits
// one character.
#pragma once

#include <QString>

namespace webserver {

// The two characters after "%" are read as far as they are hexadecimal digits (none gives the
// character of code 0) and are skipped either way.
QString UrlDecode(const QString &text);

} // namespace webserver
