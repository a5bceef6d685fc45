// FFmpeg's capture devices, registered once per process. Their own log stays quiet: the capture
// windows report failures in their own words (capLastError), with FFmpeg's reason as text.
#pragma once

#include <QString>

namespace capture {

void registerAvDevices();
// The text of an FFmpeg error code, for the capture windows' messages.
QString avErrorText(int code);

} // namespace capture
