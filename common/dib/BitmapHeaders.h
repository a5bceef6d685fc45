// The two BMP header records in their published layout: the 14-byte file header and the
// 40-byte information header, little-endian with no gaps. cDib reads and writes them; a
// cDIBSection describes its pixels with the information header.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the BMP records are read and written in the machine's own byte order");

struct BITMAPFILEHEADER {
    uint16_t bfType = 0;
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;

    static constexpr std::size_t StoredSize = 14;
    static constexpr uint16_t BmType = 0x4D42; // the letters "BM"

    void store(uint8_t *out) const;
    static BITMAPFILEHEADER load(const uint8_t *in);
};

struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;

    static constexpr std::size_t StoredSize = 40;
};
static_assert(sizeof(BITMAPINFOHEADER) == BITMAPINFOHEADER::StoredSize);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

inline void BITMAPFILEHEADER::store(uint8_t *out) const {
    std::memcpy(out + 0, &bfType, 2);
    std::memcpy(out + 2, &bfSize, 4);
    std::memcpy(out + 6, &bfReserved1, 2);
    std::memcpy(out + 8, &bfReserved2, 2);
    std::memcpy(out + 10, &bfOffBits, 4);
}

inline BITMAPFILEHEADER BITMAPFILEHEADER::load(const uint8_t *in) {
    BITMAPFILEHEADER header;
    std::memcpy(&header.bfType, in + 0, 2);
    std::memcpy(&header.bfSize, in + 2, 4);
    std::memcpy(&header.bfReserved1, in + 6, 2);
    std::memcpy(&header.bfReserved2, in + 8, 2);
    std::memcpy(&header.bfOffBits, in + 10, 4);
    return header;
}
