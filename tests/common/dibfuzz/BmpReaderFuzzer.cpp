// Any bytes through the BMP reader: it must fail plainly or hold exactly what the headers
// promise, never read past the input.
#include "common/dib/cDib.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    cDib dib;
    if (dib.CreateFromFileBytes(std::span<const uint8_t>(data, size))) {
        // What a reader of the object touches: every information and bit byte it reports.
        if (dib.SizeBitmapInfo() < 40 || dib.PointerToBitmapInfo() == nullptr) std::abort();
        uint8_t sum = 0;
        for (int32_t i = 0; i < dib.SizeBitmapInfo(); ++i)
            sum ^= dib.PointerToBitmapInfo()[i];
        for (int32_t i = 0; i < dib.SizeImage(); ++i)
            sum ^= dib.PointerToBits()[i];
        volatile uint8_t sink = sum;
        (void)sink;
    }
    if (size >= 40) {
        cDib packed;
        packed.CreateFromPackedDIBPointer(data, size);
    }
    return 0;
}
