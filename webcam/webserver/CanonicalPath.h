// The one spelling of a request path that the secured-prefix decision compares, so that
// "./a", "a//b", "a\b" and "x/../a" are judged like the path they lead to.
#pragma once

#include <QString>

namespace webserver {

// "\" read as "/", runs of "/" as one, "." and ".." segments removed as RFC 3986 removes
// dot segments, and no leading "/".
QString canonicalRequestPath(const QString &path);

} // namespace webserver
