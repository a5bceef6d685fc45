// TurboJPEG takes the row pitch and a bottom-up flag, so a DIB's bytes go to the encoder
// as they lie; the one copy is the compressed output.
#include "platform/jpeg/JpegEncoder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

namespace jpeg {
namespace {

int bytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::Bgrx ? 4 : 3;
}

bool isValid(const BgrPicture &picture) {
    return picture.bits != nullptr && picture.width > 0 && picture.height > 0 &&
           picture.strideBytes >= bytesPerPixel(picture.layout) * int64_t{picture.width};
}

bool writeAll(int fd, const uint8_t *bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= std::size_t(written);
    }
    return true;
}

} // namespace

Encoder::Encoder()
    : handle_(tjInitCompress()) {
    if (handle_ == nullptr) lastError_ = tjGetErrorStr2(nullptr);
}

Encoder::~Encoder() {
    if (buffer_ != nullptr) tjFree(buffer_);
    if (handle_ != nullptr) tjDestroy(handle_);
}

bool Encoder::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return true;
    if (buffer_ != nullptr) tjFree(buffer_);
    capacity_ = 0;
    buffer_ = tjAlloc(static_cast<int>(bytes));
    if (buffer_ == nullptr) return false;
    capacity_ = bytes;
    return true;
}

int Encoder::encode(const BgrPicture &picture, int quality) {
    size_ = 0;
    if (handle_ == nullptr) return InitFailed;
    if (!isValid(picture) || quality < MinQuality || quality > MaxQuality) {
        lastError_ = "picture or quality out of range";
        return BadPicture;
    }
    // A buffer sized for the worst case, kept between calls, spares TurboJPEG reallocations.
    const unsigned long worstCase = tjBufSize(picture.width, picture.height, TJSAMP_420);
    if (worstCase == static_cast<unsigned long>(-1) || worstCase > INT32_MAX ||
        !reserve(worstCase)) {
        lastError_ = "picture too large";
        return BadPicture;
    }
    unsigned char *destination = buffer_;
    unsigned long size = capacity_;
    const int flags = TJFLAG_NOREALLOC | (picture.rows == RowOrder::BottomUp ? TJFLAG_BOTTOMUP : 0);
    const int pixelFormat = picture.layout == PixelLayout::Bgrx ? TJPF_BGRX : TJPF_BGR;
    if (tjCompress2(handle_, picture.bits, picture.width, picture.strideBytes, picture.height,
                    pixelFormat, &destination, &size, TJSAMP_420, quality, flags) != 0) {
        lastError_ = tjGetErrorStr2(handle_);
        return EncodeFailed;
    }
    size_ = size;
    return Ok;
}

// The file is overwritten in place and then cut to length rather than truncated first: on
// ext4 a truncate-and-rewrite forces the data out to disk at close (its guard for programs
// that replace files that way), which costs more than the encoding itself.
int Encoder::writeFile(const BgrPicture &picture, int quality, const std::filesystem::path &file) {
    if (const int status = encode(picture, quality); status != Ok) return status;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        lastError_ = "cannot create " + file.string() + ": " + std::strerror(errno);
        return WriteFailed;
    }
    bool written = writeAll(fd, buffer_, size_) && ::ftruncate(fd, off_t(size_)) == 0;
    written = ::close(fd) == 0 && written;
    if (!written) {
        lastError_ = "cannot write " + file.string();
        return WriteFailed;
    }
    return Ok;
}

} // namespace jpeg
