// The DIB section: pixel memory of our own, a QImage over it, and a painter that turns it
// upright. Pixel loops work on the bytes through a (memory row, byte column) view.
#include "common/dibsection/cDIBSection.h"

#include "platform/basic/RuntimeError.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/ui/MessageBox.h"

#include <QTime>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace {

int32_t checkedInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw basic::RuntimeError(basic::ErrOverflow);
    return static_cast<int32_t>(value);
}

int32_t scanLineBytes(int32_t width) {
    return checkedInt32(int64_t{3} * width + 3) & ~3;
}

// A byte view over rows of pixel memory; both indices are checked like the arrays the
// pixel loops have always used.
class ByteGrid {
public:
    ByteGrid(uint8_t *bits, int32_t stride, int32_t rows)
        : bits_(bits)
        , stride_(stride)
        , rows_(rows) {}

    uint8_t &at(int32_t row, int32_t column) const {
        if (row < 0 || row >= rows_ || column < 0 || column >= stride_)
            throw basic::RuntimeError(basic::ErrSubscriptOutOfRange);
        return bits_[static_cast<std::size_t>(row) * stride_ + column];
    }

private:
    uint8_t *bits_;
    int32_t stride_;
    int32_t rows_;
};

// Nearest integer, halves to the even neighbour (the default rounding mode).
int roundHalfEven(float value) {
    return static_cast<int>(std::lrintf(value));
}

// The same for a blend of bytes, without a call into the maths library for every one: below
// 2^22, adding 1.5 * 2^23 leaves no fraction, and the default rounding mode rounds it off.
int roundByteHalfEven(float value) {
    constexpr float Shift = 12582912.0F;
    return static_cast<int>((value + Shift) - Shift);
}

} // namespace

cDIBSection::cDIBSection() = default;

cDIBSection::~cDIBSection() {
    ClearUp();
}

bool cDIBSection::CopyToClipboard(ClipboardFormat format) {
    if (format == ClipboardFormat::Dib) {
        ui::MsgBox("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!",
                   ui::vbOKOnly);
        return false;
    }
    if (!section_) return false;
    clipboard::setFrame(toImage(), clipboard::Target::Both);
    return clipboard::hasFrame(clipboard::Target::FrameSlot);
}

bool cDIBSection::CreateDIB(int32_t width, int32_t height) {
    // The pixels of a section already held go with it: the picture and painter over them
    // must go first, or they would keep drawing into freed memory.
    ClearUp();
    info_ = BITMAPINFOHEADER{};
    info_.biSize = BITMAPINFOHEADER::StoredSize;
    info_.biWidth = width;
    info_.biHeight = height;
    info_.biPlanes = 1;
    info_.biBitCount = 24;
    info_.biCompression = BI_RGB;
    const int32_t imageBytes = checkedInt32(int64_t{scanLineBytes(width)} * height);
    info_.biSizeImage = static_cast<uint32_t>(imageBytes);
    if (width <= 0 || height <= 0) return false;
    bits_.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(imageBytes)]());
    return bits_ != nullptr;
}

void cDIBSection::CreateFromPicture(const QImage &picture) {
    if (!Create(picture.width(), picture.height())) return;
    LoadPictureBlt(picture, 0, 0, -1, -1, RasterOp::SrcCopy);
}

bool cDIBSection::Create(int32_t width, int32_t height) {
    ClearUp();
    if (!CreateDIB(width, height)) {
        bits_.reset();
        return false;
    }
    memoryImage_ = QImage(bits_.get(), width, height, BytesPerScanLine(), QImage::Format_BGR888);
    section_ = true;
    painter_ = std::make_unique<QPainter>(&memoryImage_);
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    // Upright picture coordinates onto bottom-up rows.
    painter_->setTransform(QTransform(1, 0, 0, -1, 0, height));
    return true;
}

int32_t cDIBSection::BytesPerScanLine() const {
    return scanLineBytes(info_.biWidth);
}

void cDIBSection::LoadPictureBlt(const QImage &source, int32_t sourceLeft, int32_t sourceTop,
                                 int32_t width, int32_t height, RasterOp) {
    if (!painter_ || source.isNull()) return;
    if (width < 0) width = Width();
    if (height < 0) height = Height();
    painter_->drawImage(QRect(0, 0, width, height), source,
                        QRect(sourceLeft, sourceTop, width, height));
}

void cDIBSection::PaintPicture(QImage &destination, int32_t destinationLeft, int32_t destinationTop,
                               int32_t width, int32_t height, int32_t sourceLeft, int32_t sourceTop,
                               RasterOp) {
    if (!section_ || destination.isNull()) return;
    if (width < 0) width = Width();
    if (height < 0) height = Height();
    QPainter painter(&destination);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRect(QRect(destinationLeft, destinationTop, width, height));
    // Memory row r is picture row Height - 1 - r; place picture point (sourceLeft, sourceTop)
    // at the destination point.
    painter.setTransform(QTransform(1, 0, 0, -1, destinationLeft - sourceLeft,
                                    destinationTop - sourceTop + Height()));
    painter.drawImage(QPoint(0, 0), memoryImage_);
}

void cDIBSection::RandomiseBits(RandomColours colours) {
    if (!section_) return;
    std::minstd_rand generator(
        static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    std::uniform_real_distribution<float> unit(0.0F, 1.0F);
    const auto randomByte = [&] {
        float r = unit(generator);
        if (r >= 1.0F) r = 0.0F; // the distribution may round up to its upper bound
        return static_cast<uint8_t>(roundHalfEven(r * 255.0F));
    };
    const ByteGrid grid(bits_.get(), BytesPerScanLine(), Height());
    const int32_t lastColumn = 3 * (Width() - 1);
    if (colours == RandomColours::Coloured) {
        for (int32_t x = 0; x <= lastColumn; x += 3) {
            for (int32_t y = 0; y < Height(); ++y) {
                grid.at(y, x) = 0;
                grid.at(y, x + 1) = randomByte();
                grid.at(y, x + 2) = randomByte();
            }
        }
        return;
    }
    for (int32_t y = 0; y < Height(); ++y) {
        for (int32_t x = 0; x <= lastColumn; x += 3) {
            const uint8_t value = randomByte();
            grid.at(y, x) = value;
            grid.at(y, x + 1) = value;
            grid.at(y, x + 2) = value;
        }
    }
}

void cDIBSection::ClearUp() {
    painter_.reset();
    memoryImage_ = QImage();
    bits_.reset();
    section_ = false;
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(int32_t newHeight, int32_t newWidth) const {
    auto target = std::make_unique<cDIBSection>();
    if (!target->Create(newWidth, newHeight)) return nullptr;
    if (!section_) return target;
    if (newWidth == Width() && newHeight == Height())
        std::memcpy(target->bits_.get(), bits_.get(), info_.biSizeImage);
    else
        ResampleDib(*target);
    return target;
}

// Bilinear scaling, vertical blend first. The scale divides by the target size itself, so
// the last target column and row fall short of the last source ones; a source one pixel
// wide or high reuses its one column or row as the neighbour. Where a target column takes
// its source columns from is worked out once, not for every row; every index stays inside
// the rows, so each row is checked once.
void cDIBSection::ResampleDib(cDIBSection &target) const {
    const int32_t sourceWidth = Width();
    const int32_t sourceHeight = Height();
    const ByteGrid source(bits_.get(), BytesPerScanLine(), sourceHeight);
    const ByteGrid out(target.bits_.get(), target.BytesPerScanLine(), target.Height());
    const float xScale = static_cast<float>(sourceWidth - 1) / static_cast<float>(target.Width());
    const float yScale = static_cast<float>(sourceHeight - 1) / static_cast<float>(target.Height());

    struct Tap {
        int32_t left;  // first byte of the left source pixel
        int32_t right; // first byte of its right neighbour
        float weight;  // of the right one
    };
    std::vector<Tap> taps(static_cast<std::size_t>(target.Width()));
    for (int32_t x = 0; x < target.Width(); ++x) {
        const float xD = static_cast<float>(x) * xScale;
        const int32_t xS = static_cast<int32_t>(std::floor(xD));
        taps[static_cast<std::size_t>(x)] = {3 * xS, 3 * std::min(xS + 1, sourceWidth - 1),
                                             xD - static_cast<float>(xS)};
    }
    const int32_t lastByte = 3 * sourceWidth - 1;

    for (int32_t y = 0; y < target.Height(); ++y) {
        const float yD = static_cast<float>(y) * yScale;
        const int32_t yS = static_cast<int32_t>(std::floor(yD));
        const float yR = yD - static_cast<float>(yS);
        const int32_t yNext = std::min(yS + 1, sourceHeight - 1);
        const uint8_t *upper = &source.at(yS, lastByte) - lastByte;
        const uint8_t *lower = &source.at(yNext, lastByte) - lastByte;
        uint8_t *row = &out.at(y, 3 * target.Width() - 1) - (3 * target.Width() - 1);
        for (const Tap &tap : taps) {
            for (int32_t channel = 0; channel < 3; ++channel) {
                const auto vertical = [&](int32_t byte) {
                    return roundByteHalfEven((1.0F - yR) * upper[byte] + yR * lower[byte]);
                };
                const int left = vertical(tap.left + channel);
                const int right = vertical(tap.right + channel);
                const int blended =
                    roundByteHalfEven((1.0F - tap.weight) * static_cast<float>(left) +
                                      tap.weight * static_cast<float>(right));
                *row++ = static_cast<uint8_t>(std::clamp(blended, 0, 255));
            }
        }
    }
}

QImage cDIBSection::toImage() const {
    if (!section_) return QImage();
    return memoryImage_.mirrored(false, true);
}
