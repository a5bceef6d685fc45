// The web server's own copy of the family's reversible text scrambler, with which it compares
// credentials against its rights files. It must give exactly what the shared one in
// common/windowsapi gives (the tests hold them together); the server keeps a copy so that it
// links no window code.
#pragma once

#include <QString>

namespace webserver {

// Mode 1: three decimal digits per character code. Mode 2: each code moved by the family's
// shift (settings "MORVANEL" / "EncodeString" / "Shift", "Wrap"), wrapping above 255; ""
// when a code leaves 0-255. Any other mode: "".
QString EncodeString(int mode, const QString &text);

} // namespace webserver
