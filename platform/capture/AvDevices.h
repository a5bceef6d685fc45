// FFmpeg's capture devices, registered once per process. Their own log stays quiet: the capture
// windows report failures in their own words (capLastError).
#pragma once

namespace capture {

void registerAvDevices();

} // namespace capture
