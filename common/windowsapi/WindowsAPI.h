// Window and shell helpers every program of the family links: the reversible text scrambler
// the web server checks credentials with, dragging borderless windows, opening documents,
// choosing folders, the Windows folder and system metrics in twips.
// Talks to the settings store (the scrambler's shift), platform/shell and platform/ui.
#pragma once

#include <QString>

namespace windowsapi {

// Mode 1: three decimal digits per character code. Mode 2: each code moved by the family's
// shift, wrapping above 255; "" when a code leaves 0-255. Any other mode: "".
// There is no decoding: a reader compares encodings.
QString EncodeString(int mode, const QString &text);

// The shift and wrap of mode 2, read from the settings store ("MORVANEL" / "EncodeString" /
// "Shift", "Wrap"). Stored rights files depend on them, so the defaults never change.
constexpr int DefaultEncodeShift = 13;
constexpr int DefaultEncodeWrap = 256;
int encodeShift();
int encodeWrap();

} // namespace windowsapi
