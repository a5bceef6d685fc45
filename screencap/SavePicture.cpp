#include "screencap/SavePicture.h"

#include "common/dib/cDib.h"

#include <cstring>
#include <vector>

namespace screencap {

bool SavePicture(const QImage &picture, const QString &fileName) {
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    if (rows.isNull()) return false;
    const std::size_t stride = (static_cast<std::size_t>(rows.width()) * 3 + 3) & ~std::size_t(3);
    const std::size_t bitsBytes = stride * static_cast<std::size_t>(rows.height());
    const std::size_t offset = BITMAPFILEHEADER::StoredSize + BITMAPINFOHEADER::StoredSize;
    std::vector<uint8_t> file(offset + bitsBytes, 0);

    BITMAPFILEHEADER header;
    header.bfType = BITMAPFILEHEADER::BmType;
    header.bfSize = static_cast<uint32_t>(file.size());
    header.bfOffBits = static_cast<uint32_t>(offset);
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
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(file.data() + offset + stride * static_cast<std::size_t>(rows.height() - 1 - y),
                    rows.constScanLine(y), static_cast<std::size_t>(rows.width()) * 3);

    cDib dib;
    return dib.CreateFromFileBytes(file) && dib.WriteToFile(fileName);
}

} // namespace screencap
