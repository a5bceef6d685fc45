/*
 * Walks the JPEG's segments from behind the two-byte start marker to the first frame header and
 * overwrites the size there, in its own copy.
 */
#include "tests/support/JpegStatedSize.h"

#include <QtEndian>
#include <cstdint>
#include <gtest/gtest.h>

namespace testing_support {

QByteArray statingSize(QByteArray jpeg, int width, int height) {
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // Marker, length and precision take five bytes; height comes before width.
            qToBigEndian<quint16>(static_cast<quint16>(height), jpeg.data() + at + 5);
            qToBigEndian<quint16>(static_cast<quint16>(width), jpeg.data() + at + 7);
            return jpeg;
        }
        // The length counts its own two bytes but not the marker's: 16 at offset 2 leads to 20.
        at += 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace testing_support
