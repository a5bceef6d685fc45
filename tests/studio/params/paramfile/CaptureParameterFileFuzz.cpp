// Any bytes through the parameter file reader: every key of every mode, both with and without
// the capture set-up section, and single lookups. Nothing may crash or read out of bounds.
#include "studio/params/CaptureParameterFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    studio::readCaptureParameters(bytes, studio::AdvancedSection::Included);
    studio::readCaptureParameters(bytes, studio::AdvancedSection::LeftOut);
    studio::parameterValueIn(bytes, QStringLiteral("Text"), QStringLiteral("none"));
    return 0;
}
