// The compressors a movie may be written with: the four-character code an AVI file names a
// compressor by, the FFmpeg encoder behind it and the name the user picks it by. Only
// encoders present on this machine are offered.
#pragma once

#include "platform/avi/AviRecords.h"

#include <QString>
#include <vector>

namespace avi {

struct Compressor {
    FOURCC fourCC = 0; // 0: full frames, no compressor
    const char *encoder = nullptr;
    QString caption;
};

// Full frames first, then the installed encoders.
std::vector<Compressor> availableCompressors();
// The compressor of a code; none for a code nobody handles. 0 and "DIB " give full frames.
const Compressor *compressorOf(FOURCC fourCC);
bool isFullFrames(FOURCC fourCC);
QString fourCCText(FOURCC fourCC);
FOURCC fourCCFromText(const QString &text);

} // namespace avi
