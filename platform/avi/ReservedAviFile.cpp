#include "platform/avi/ReservedAviFile.h"

#include "platform/avi/AviSalvage.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace avi {
namespace {

constexpr int IoBufferSize = 64 * 1024;
// Room kept beyond the chunks and their index entries for what finishing the file adds (the
// lists' ends, the headers of a new RIFF chunk past 1 GiB).
constexpr std::int64_t FinishingRoom = 64 * 1024;
// What a chunk costs beyond its data: its header and pad byte, and its entries in the old
// index (16 bytes) and the OpenDML one (8 bytes).
constexpr std::int64_t ChunkOverhead = 8 + 1 + 16 + 8;

#if defined(FF_API_AVIO_WRITE_NONCONST) && !FF_API_AVIO_WRITE_NONCONST
using WrittenBytes = const std::uint8_t *;
#else
using WrittenBytes = std::uint8_t *;
#endif

int writeToFile(void *opaque, WrittenBytes data, int size) {
    const int fd = *static_cast<int *>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return AVERROR(written < 0 ? errno : EIO);
        done += static_cast<int>(written);
    }
    return size;
}

std::int64_t seekInFile(void *opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<int *>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status {};
        return fstat(fd, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

FileFailure failureOf(int error) {
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT)) return FileFailure::DiskFull;
    if (error == AVERROR(EFBIG)) return FileFailure::FileTooLarge;
    if (error == AVERROR(EEXIST)) return FileFailure::NameTaken;
    return FileFailure::Other;
}

QString stopReasonOf(int error) {
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT)) return QStringLiteral("disk full");
    if (error == AVERROR(EFBIG)) return QStringLiteral("file too large");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QStringLiteral("write error (%1)").arg(QString::fromLocal8Bit(text));
}

} // namespace

std::optional<QString> ReservedAviFile::open(AVFormatContext *output, const QString &path,
                                             FileCreation creation) {
    close();
    wholeEnd_ = expectedEnd_ = reservedEnd_ = 0;
    reserving_ = true;
    broken_ = false;
    stopReason_.clear();
    failure_ = FileFailure::None;
    const int existing = creation == FileCreation::NewOnly ? O_EXCL : 0;
    fd_ =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | existing, 0666);
    if (fd_ < 0) {
        failure_ = failureOf(AVERROR(errno));
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // A file another writer still writes (a second copy of a program recording under the same
    // name) is left to it, not emptied under it: both movies would be lost. A file no one
    // writes any more (left by a program that died) is replaced as before.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Closed as it is: shortening it would give back the room the other writer reserved.
        ::close(fd_);
        fd_ = -1;
        failure_ = FileFailure::Other;
        if (error == EWOULDBLOCK) return QStringLiteral("another program is writing it");
        return QString::fromLocal8Bit(std::strerror(error));
    }
    if (creation == FileCreation::ReplaceExisting && ::ftruncate(fd_, 0) != 0) {
        const int error = errno;
        close();
        failure_ = failureOf(AVERROR(error));
        return QString::fromLocal8Bit(std::strerror(error));
    }
    auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferSize));
    io_ = buffer ? avio_alloc_context(buffer, IoBufferSize, 1, &fd_, nullptr, &writeToFile,
                                      &seekInFile)
                 : nullptr;
    if (!io_) {
        av_free(buffer);
        close();
        return QStringLiteral("Out of memory");
    }
    output_ = output;
    output_->pb = io_;
    output_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return std::nullopt;
}

bool ReservedAviFile::stop(int error) {
    if (stopReason_.isEmpty()) {
        stopReason_ = stopReasonOf(error);
        failure_ = failureOf(error);
    }
    return false;
}

bool ReservedAviFile::writeHeader() {
    if (!io_) return false;
    int result = avformat_write_header(output_, nullptr);
    avio_flush(io_);
    if (result >= 0) result = io_->error;
    if (result < 0) {
        broken_ = true;
        return stop(result);
    }
    wholeEnd_ = expectedEnd_ = avio_tell(io_);
    return reserveRoom(0, 0);
}

// Reserves the disk's room for the file with these chunks more and all their index entries,
// so that what is written later never finds the disk full. The reserved room does not count in
// the file's length, and what is left of it goes back when the file is closed.
bool ReservedAviFile::reserveRoom(std::int64_t chunks, std::int64_t bytes) {
    const std::int64_t end = expectedEnd_ + chunks * ChunkOverhead + bytes;
    const std::int64_t wanted = end + FinishingRoom;
    if (reserving_ && wanted > reservedEnd_) {
        int result = 0;
        do
            result = fallocate(fd_, FALLOC_FL_KEEP_SIZE, reservedEnd_, wanted - reservedEnd_);
        while (result != 0 && errno == EINTR);
        if (result == 0)
            reservedEnd_ = wanted;
        else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
            return stop(AVERROR(errno));
        else
            reserving_ = false; // the file system cannot reserve: the writes find out alone
    }
    expectedEnd_ = end;
    return true;
}

bool ReservedAviFile::put(AVPacket *packet, std::int64_t emptyChunksBefore, bool interleaved) {
    if (!io_ || !stopReason_.isEmpty()) return false;
    if (!reserveRoom(std::max<std::int64_t>(emptyChunksBefore, 0) + 1, packet->size)) return false;
    int result =
        interleaved ? av_interleaved_write_frame(output_, packet) : av_write_frame(output_, packet);
    if (result >= 0) {
        avio_flush(io_);
        result = io_->error;
    }
    if (result < 0) {
        broken_ = true;
        return stop(result);
    }
    wholeEnd_ = avio_tell(io_);
    return true;
}

bool ReservedAviFile::writeTrailer() {
    if (!io_ || broken_) return false;
    int result = av_write_trailer(output_);
    avio_flush(io_);
    if (result >= 0) result = io_->error;
    if (result >= 0) return true;
    broken_ = true;
    return stop(result);
}

std::optional<std::int64_t> ReservedAviFile::salvage() {
    if (fd_ < 0) return std::nullopt;
    return salvageAvi(fd_, wholeEnd_);
}

void ReservedAviFile::close() {
    if (output_) {
        output_->pb = nullptr;
        output_ = nullptr;
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        // Shortening the file to its own length frees the room reserved beyond it. Were that
        // refused, the room would stay with the file until it is deleted: nothing is lost.
        struct stat status {};
        [[maybe_unused]] const bool shortened =
            fstat(fd_, &status) == 0 && ftruncate(fd_, status.st_size) == 0;
        ::close(fd_);
    }
    fd_ = -1;
}

} // namespace avi
