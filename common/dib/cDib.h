// A BMP file held in memory: its file header, its bitmap information bytes (information
// header with any colour masks or table) and its pixel bits, each exactly as the file keeps
// them. Reads BMP files and packed DIBs, writes BMP files, and hands its headers and bits to
// the AVI writers. Memory only: no device context, no Qt GUI.
#pragma once

#include "common/dib/BitmapHeaders.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

class cDib {
public:
    // False when the file is missing, unreadable, not a BMP, or its headers promise more
    // than the file holds; the object then keeps what it held, apart from the file header
    // when one could be read.
    bool CreateFromFile(const QString &fileName);
    // The same over the bytes of a whole file.
    bool CreateFromFileBytes(std::span<const uint8_t> file);
    // Wraps a packed DIB (a 40-byte information header directly followed by its bits) of 16
    // or more bits per pixel; availableBytes bounds what may be read from the address.
    bool CreateFromPackedDIBPointer(const uint8_t *address, std::size_t availableBytes);
    // False when the object holds no image or the file can't be written whole; an existing
    // file of that name is then left as it was.
    bool WriteToFile(const QString &fileName) const;

    int32_t BitCount() const { return static_cast<int16_t>(info_.biBitCount); }
    int32_t Height() const { return info_.biHeight; }
    int32_t Width() const { return info_.biWidth; }
    int32_t Compression() const { return static_cast<int32_t>(info_.biCompression); }
    int32_t SizeInfoHeader() const { return static_cast<int32_t>(info_.biSize); }
    int32_t SizeImage() const { return static_cast<int32_t>(info_.biSizeImage); }
    int32_t Planes() const { return static_cast<int16_t>(info_.biPlanes); }
    int32_t ClrImportant() const { return static_cast<int32_t>(info_.biClrImportant); }
    int32_t ClrUsed() const { return static_cast<int32_t>(info_.biClrUsed); }
    int32_t XPPM() const { return info_.biXPelsPerMeter; }
    int32_t YPPM() const { return info_.biYPelsPerMeter; }
    int32_t FileType() const { return static_cast<int16_t>(fileHeader_.bfType); }
    int32_t SizeFileHeader() const { return static_cast<int32_t>(fileHeader_.bfSize); }
    int32_t BitOffset() const { return static_cast<int32_t>(fileHeader_.bfOffBits); }
    // Null while the object holds none.
    const uint8_t *PointerToBits() const { return bits_.empty() ? nullptr : bits_.data(); }
    const uint8_t *PointerToBitmapInfo() const {
        return bitmapInfo_.empty() ? nullptr : bitmapInfo_.data();
    }
    int32_t SizeBitmapInfo() const { return static_cast<int32_t>(bitmapInfo_.size()); }

private:
    std::vector<uint8_t> bits_;
    std::vector<uint8_t> bitmapInfo_;
    BITMAPINFOHEADER info_{};
    BITMAPFILEHEADER fileHeader_{};
};
