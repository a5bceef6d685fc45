// A 24-bit DIB section: blue, green, red bytes, rows stored bottom-up, each row padded to a
// multiple of 4 bytes, the image type every program's JPEG output starts from. Its "memory
// device context" is a QPainter over a QImage that wraps the section's own bytes (no copy),
// turned upside down so that painting through it lands the right way up in the bottom-up
// rows. Picture boxes and the clipboard meet it as QImages; the JPEG writer reads its bytes.
#pragma once

#include "common/dib/BitmapHeaders.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <memory>

// The block-transfer operations of the section; plain copy is all the programs use.
enum class RasterOp : uint32_t { SrcCopy = 0x00CC0020 };

enum class ClipboardFormat { Bitmap, Dib };

enum class RandomColours { Coloured, Gray };

class cDIBSection {
public:
    cDIBSection();
    ~cDIBSection();
    cDIBSection(const cDIBSection &) = delete;
    cDIBSection &operator=(const cDIBSection &) = delete;

    // Puts an upright copy on the desktop clipboard (and the frame slot); a DIB it refuses.
    bool CopyToClipboard(ClipboardFormat format);
    // Fills the bitmap information for width x height and allocates zeroed pixel memory;
    // false when the size is not positive or the memory can't be had.
    bool CreateDIB(int32_t width, int32_t height);
    void CreateFromPicture(const QImage &picture);
    bool Create(int32_t width, int32_t height);

    int32_t BytesPerScanLine() const;
    int32_t Width() const { return info_.biWidth; }
    int32_t Height() const { return info_.biHeight; }
    const BITMAPINFOHEADER &BitmapInfoHeader() const { return info_; }

    // Copies from the source picture (top row first, any format) into the section at 0, 0.
    // A negative width or height stands for the section's own.
    void LoadPictureBlt(const QImage &source, int32_t sourceLeft, int32_t sourceTop,
                        int32_t width = -1, int32_t height = -1, RasterOp op = RasterOp::SrcCopy);
    // Copies the section onto the destination picture; negative sizes as above.
    void PaintPicture(QImage &destination, int32_t destinationLeft, int32_t destinationTop,
                      int32_t width = -1, int32_t height = -1, int32_t sourceLeft = 0,
                      int32_t sourceTop = 0, RasterOp op = RasterOp::SrcCopy);

    // The painter over the section in upright picture coordinates; null while empty.
    QPainter *hdc() { return painter_.get(); }
    // The section itself (memory rows in stored order, so the bottom row first); null while
    // empty.
    const QImage *hDib() const { return section_ ? &memoryImage_ : nullptr; }
    uint8_t *DIBSectionBitsPtr() { return bits_.get(); }
    const uint8_t *DIBSectionBitsPtr() const { return bits_.get(); }

    void RandomiseBits(RandomColours colours);
    void ClearUp();
    // The picture scaled to the new size (height first, as callers have always passed it);
    // null when no section of that size can be made.
    std::unique_ptr<cDIBSection> Resample(int32_t newHeight, int32_t newWidth) const;

    // An upright copy of the picture, for the clipboard and picture boxes.
    QImage toImage() const;

private:
    void ResampleDib(cDIBSection &target) const;

    std::unique_ptr<uint8_t[]> bits_;
    QImage memoryImage_;
    bool section_ = false;
    std::unique_ptr<QPainter> painter_;
    BITMAPINFOHEADER info_{};
};
