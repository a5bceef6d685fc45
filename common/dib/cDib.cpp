// Reading checks every size a header states against the bytes that are really there, so a
// truncated or hostile file fails plainly instead of reading past its end.
#include "common/dib/cDib.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <limits>
#include <optional>

namespace {

constexpr std::size_t FileHeaderBytes = BITMAPFILEHEADER::StoredSize;
constexpr std::size_t InfoHeaderBytes = BITMAPINFOHEADER::StoredSize;
// Larger uncompressed pictures are refused, because SizeImage() hands the size out as a signed
// 32-bit number.
constexpr uint32_t MaxImageBytes = std::numeric_limits<int32_t>::max();

// Bit fields only change which bits of a pixel hold which colour, so for both kinds the size
// follows from width, height and depth.
bool isUncompressed(const BITMAPINFOHEADER &info) {
    return info.biCompression == BI_RGB || info.biCompression == BI_BITFIELDS;
}

// Colour-table (or colour-mask) bytes that must follow the information header.
std::optional<uint64_t> requiredTableBytes(const BITMAPINFOHEADER &info) {
    uint64_t bytes = 0;
    if (info.biBitCount <= 8) {
        // An 8-bit picture has room for 256 entries of 4 bytes. A biClrUsed of 0 means the full
        // table, 1024 bytes; 16 means 64 bytes; 257 is refused.
        const uint64_t fullTable = uint64_t{1} << info.biBitCount;
        if (info.biClrUsed > fullTable) return std::nullopt;
        bytes = 4 * (info.biClrUsed != 0 ? info.biClrUsed : fullTable);
    } else if (info.biCompression == BI_BITFIELDS && info.biSize == InfoHeaderBytes) {
        // Three 4-byte masks follow a plain 40-byte header. A longer header has room for them
        // inside biSize, which the caller counts separately.
        bytes = 12;
    }
    return bytes;
}

// Bytes an uncompressed picture of this size needs: rows padded to 4 bytes; nothing when the
// size can't be a picture.
std::optional<uint32_t> uncompressedImageBytes(const BITMAPINFOHEADER &info) {
    switch (info.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    // A negative height marks rows stored top-down and is accepted. The lowest int32_t is not, as
    // it has no positive counterpart in that type.
    if (info.biWidth <= 0 || info.biHeight == 0 ||
        info.biHeight == std::numeric_limits<int32_t>::min())
        return std::nullopt;
    // Five pixels at 24 bits are 120 bits: (120 + 31) / 32 gives 4 whole words, so a row of 15
    // bytes takes 16.
    const uint64_t stride = ((uint64_t{info.biBitCount} * uint64_t(info.biWidth) + 31) / 32) * 4;
    const uint64_t rows =
        info.biHeight < 0 ? uint64_t(-int64_t{info.biHeight}) : uint64_t(info.biHeight);
    const uint64_t bytes = stride * rows; // both below 2^38: no overflow
    if (bytes > MaxImageBytes) return std::nullopt;
    return static_cast<uint32_t>(bytes);
}

BITMAPINFOHEADER loadInfoHeader(const uint8_t *in) {
    BITMAPINFOHEADER info;
    // Copied rather than cast, since the header sits 14 bytes into a file and may not be aligned
    // for its 32-bit fields.
    std::memcpy(&info, in, InfoHeaderBytes);
    return info;
}

} // namespace

bool cDib::CreateFromFile(const QString &fileName) {
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile()) return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size <= 0) return false;
    // Mapped, so a large file costs no copy beyond the parts the object keeps.
    if (const uchar *mapped = file.map(0, size)) {
        // The mapping ends with the local QFile, which is soon enough because the callee copies
        // what it keeps into vectors.
        return CreateFromFileBytes(
            std::span<const uint8_t>(mapped, static_cast<std::size_t>(size)));
    }
    // Reached when the file can't be mapped; the whole of it is then read into memory.
    const QByteArray bytes = file.readAll();
    return CreateFromFileBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())));
}

bool cDib::CreateFromFileBytes(std::span<const uint8_t> file) {
    if (file.size() < FileHeaderBytes) return false;
    fileHeader_ = BITMAPFILEHEADER::load(file.data());
    if (fileHeader_.bfType != BITMAPFILEHEADER::BmType) return false;
    if (file.size() < FileHeaderBytes + InfoHeaderBytes) return false;

    // Checked and completed as a local, so that info_, bits_ and bitmapInfo_ change together only
    // after the last check has passed.
    BITMAPINFOHEADER info = loadInfoHeader(file.data() + FileHeaderBytes);
    // Widened to 64 bits so that the sums below can't wrap round on large header values.
    const uint64_t offBits = fileHeader_.bfOffBits;
    if (info.biSize < InfoHeaderBytes || offBits > file.size()) return false;
    const auto tableBytes = requiredTableBytes(info);
    // The bits may not start inside the headers or table: with a 40-byte header and a full 8-bit
    // table, the lowest offset is 14 + 40 + 1024 = 1078.
    if (!tableBytes || offBits < FileHeaderBytes + uint64_t{info.biSize} + *tableBytes)
        return false;
    // For other compressions the size can't be worked out from the dimensions, so the stated one
    // is taken and only held against the end of the file.
    if (isUncompressed(info)) {
        const auto pictureBytes = uncompressedImageBytes(info);
        if (!pictureBytes) return false;
        // Uncompressed files may leave the size out; the bits are still all there.
        if (info.biSizeImage == 0) info.biSizeImage = *pictureBytes;
        if (info.biSizeImage < *pictureBytes) return false;
    }
    if (offBits + uint64_t{info.biSizeImage} > file.size()) return false;

    const uint8_t *bitsStart = file.data() + offBits;
    bits_.assign(bitsStart, bitsStart + info.biSizeImage);
    // Everything up to the bits is kept, including any gap after the table, so bfOffBits still
    // holds when WriteToFile puts the parts back one after another.
    bitmapInfo_.assign(file.data() + FileHeaderBytes, bitsStart);
    // Carries the size worked out above where the file stated 0; the raw copy in bitmapInfo_ keeps
    // the 0.
    info_ = info;
    return true;
}

bool cDib::CreateFromPackedDIBPointer(const uint8_t *address, std::size_t availableBytes) {
    if (address == nullptr || availableBytes < InfoHeaderBytes) return false;
    info_ = loadInfoHeader(address);
    // Shallower pictures would have a colour table between header and bits, which this layout has
    // no place for. The size must be stated, as it is not worked out here.
    if (info_.biBitCount < 16 || info_.biSizeImage < 1) return false;
    // Subtracting can't wrap, because at least 40 bytes were established above.
    if (info_.biSizeImage > availableBytes - InfoHeaderBytes) return false;

    bits_.assign(address + InfoHeaderBytes, address + InfoHeaderBytes + info_.biSizeImage);
    bitmapInfo_.assign(address, address + InfoHeaderBytes);
    // A packed DIB has no file header, so one is made up for WriteToFile: 100 bytes of bits give a
    // bfSize of 154 and an offset of 54.
    fileHeader_ = BITMAPFILEHEADER{};
    fileHeader_.bfType = BITMAPFILEHEADER::BmType;
    fileHeader_.bfSize = info_.biSizeImage + FileHeaderBytes + InfoHeaderBytes;
    fileHeader_.bfOffBits = FileHeaderBytes + InfoHeaderBytes;
    return true;
}

bool cDib::WriteToFile(const QString &fileName) const {
    if (bitmapInfo_.empty()) return false;
    uint8_t header[FileHeaderBytes];
    fileHeader_.store(header);
    // QSaveFile writes to a temporary file and replaces the named one only in commit().
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write counts as a failure, just like an error.
    const auto write = [&](const uint8_t *bytes, std::size_t count) {
        return file.write(reinterpret_cast<const char *>(bytes), static_cast<qint64>(count)) ==
               static_cast<qint64>(count);
    };
    if (!write(header, FileHeaderBytes) || !write(bitmapInfo_.data(), bitmapInfo_.size()) ||
        !write(bits_.data(), bits_.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
