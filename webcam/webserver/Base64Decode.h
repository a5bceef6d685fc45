// Decoding of the Base64 credentials of HTTP Basic authentication, one character per byte.
#pragma once

#include <QString>

namespace webserver {

// Groups of four characters of the RFC 4648 alphabet give three bytes; "=" in the third or
// fourth place of a group ends it after one or two. Characters outside the alphabet count as
// 0 and a short last group gives one byte fewer than it has characters, so malformed
// credentials still decode to something that is judged like any other.
QString Base64Decode(const QString &text);

} // namespace webserver
