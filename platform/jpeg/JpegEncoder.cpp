// TurboJPEG takes the row pitch and a bottom-up flag, so a DIB's bytes go to the encoder
// as they lie; the one copy is the compressed output.
#include "platform/jpeg/JpegEncoder.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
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

// Names the files written beside their targets apart when threads write the same target.
std::atomic<unsigned> besideCounter{0};

// Where the picture is written before it takes its file's name: hidden beside it, and named
// apart for every write.
std::string workFileName(const std::filesystem::path &target) {
    return (target.parent_path() / ('.' + target.filename().string())).string() + '.' +
           std::to_string(::getpid()) + '-' + std::to_string(besideCounter.fetch_add(1)) + ".part";
}

// Puts the finished work file in the target's place in one step. Exchanging the two names and
// dropping the old picture after spares the file system the flush to disk that replacing a
// file by rename costs (ext4 writes out a file renamed over another at once), which took
// longer than encoding the picture.
bool putInPlace(const std::string &work, const std::filesystem::path &target) {
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(work.c_str());
        return true;
    }
    // No picture there yet, or a file system that cannot exchange names.
    return ::rename(work.c_str(), target.c_str()) == 0;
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

// The picture is written beside its file and renamed onto it once whole: a write that fails
// (a full disk, a refused write) leaves the file as it was, or none, never a short or empty
// one in its place. A link is followed, so the link stays and the file it names is replaced;
// a name that is no plain file (a device, a pipe) has nothing to replace and is written into.
int Encoder::writeFile(const BgrPicture &picture, int quality, const std::filesystem::path &file) {
    if (const int status = encode(picture, quality); status != Ok) return status;
    // A name that is no link, as nearly every one is, is looked at once: resolving every folder
    // of its path took a system call each at every picture of a series.
    std::filesystem::path target = file;
    struct stat named {};
    bool exists = ::lstat(file.c_str(), &named) == 0;
    if (exists && S_ISLNK(named.st_mode)) {
        std::error_code unresolved;
        target = std::filesystem::canonical(file, unresolved);
        if (unresolved) target = file; // a dangling link is replaced by the picture
        exists = ::stat(target.c_str(), &named) == 0;
    }
    if (exists && !S_ISREG(named.st_mode)) return writeInto(target);
    std::string beside;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        beside = workFileName(target);
        fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        lastError_ = "cannot create " + file.string() + ": " + std::strerror(errno);
        return WriteFailed;
    }
    bool written = writeAll(fd, buffer_, size_);
    const int writeError = errno;
    written = ::close(fd) == 0 && written;
    if (written && putInPlace(beside, target)) return Ok;
    const int failure = written ? errno : writeError;
    ::unlink(beside.c_str());
    lastError_ = "cannot write " + file.string() + ": " + std::strerror(failure);
    return WriteFailed;
}

int Encoder::writeInto(const std::filesystem::path &file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && writeAll(fd, buffer_, size_);
    const int failure = errno;
    written = fd >= 0 && ::close(fd) == 0 && written;
    if (written) return Ok;
    lastError_ = "cannot write " + file.string() + ": " + std::strerror(failure);
    return WriteFailed;
}

} // namespace jpeg
