/*
 * Builds a complete 24-bit BMP file in memory, headers first and then the pixel rows, and hands it
 * to cDib for checking in and writing out. BitmapFileBytes() computes the same size without
 * building anything.
 */
#include "screencap/SavePicture.h"

#include "common/dib/cDib.h"

#include <cstring>
#include <vector>

namespace screencap {
namespace {

constexpr std::size_t BitsOffset = BITMAPFILEHEADER::StoredSize + BITMAPINFOHEADER::StoredSize;

// Rows of three bytes a pixel, padded to four bytes.
std::size_t strideOf(int width) {
    // Rounds up to a multiple of four: 5 pixels take 15 bytes and a stride of 16, 4 pixels take 12
    // and stay at 12.
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
}

} // namespace

qint64 BitmapFileBytes(const QImage &picture) {
    return static_cast<qint64>(BitsOffset + strideOf(picture.width()) *
                                                static_cast<std::size_t>(picture.height()));
}

bool SavePicture(const QImage &picture, const QString &fileName) {
    // BMP stores each pixel as blue, green, red, which this format matches byte for byte.
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    if (rows.isNull()) return false;
    const std::size_t stride = strideOf(rows.width());
    const std::size_t bitsBytes = stride * static_cast<std::size_t>(rows.height());
    std::vector<uint8_t> file(BitsOffset + bitsBytes, 0);

    BITMAPFILEHEADER header;
    header.bfType = BITMAPFILEHEADER::BmType;
    header.bfSize = static_cast<uint32_t>(file.size());
    header.bfOffBits = static_cast<uint32_t>(BitsOffset);
    header.store(file.data());
    BITMAPINFOHEADER info;
    info.biSize = BITMAPINFOHEADER::StoredSize;
    info.biWidth = rows.width();
    info.biHeight = rows.height();
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<uint32_t>(bitsBytes);
    std::memcpy(file.data() + BITMAPFILEHEADER::StoredSize, &info, sizeof info);
    // A positive biHeight means bottom-up rows, so row 0 goes last. Only the pixel bytes are
    // copied; the padding keeps the zeros the vector started with.
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(file.data() + BitsOffset +
                        stride * static_cast<std::size_t>(rows.height() - 1 - y),
                    rows.constScanLine(y), static_cast<std::size_t>(rows.width()) * 3);

    cDib dib;
    return dib.CreateFromFileBytes(file) && dib.WriteToFile(fileName);
}

} // namespace screencap
