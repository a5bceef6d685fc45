// Any bytes as the start of a movie file: the header walk must answer four characters or
// nothing, never read past the input or loop on a chunk that claims no size.
#include "platform/media/AviStreamHeader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    if (const auto code = media::videoCompressorCode(bytes); code && code->size() != 4)
        std::abort();
    return 0;
}
