// The capture drivers of this machine: every V4L2 camera, then the built-in test card, which
// is always there so every program runs without a camera. MORVANEL_CAPTURE_DRIVERS chooses
// the list instead: "none" for no driver at all, or a comma-separated list of "cameras",
// "testcard" and "testcard:<name>" (a test card under a name of its own).
#pragma once

#include <QString>
#include <vector>

namespace capture {

struct CaptureDriver {
    enum class Kind { Camera, TestCard };
    Kind kind = Kind::TestCard;
    QString name;       // what capGetDriverDescriptionA reports as the description
    QString version;    // ... and as the version
    QString devicePath; // cameras: /dev/videoN
};

// The list as it stands now; cameras plugged in meanwhile appear at the next call.
std::vector<CaptureDriver> captureDrivers();

// The classic enumeration call: copies the driver's name and version (cut to fit, always
// NUL-terminated) and answers 1, or 0 when there is no driver with that index.
int capGetDriverDescriptionA(int index, char *name, int nameSize, char *version, int versionSize);

} // namespace capture
