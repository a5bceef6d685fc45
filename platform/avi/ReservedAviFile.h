// The file under an AVI muxer, shared by every writer of AVI files here (the AVI file calls,
// the capture windows' recorder): room for the index is reserved on the disk ahead of every
// chunk, so a disk that fills stops the writing before the chunk that does not fit, and the
// movie is then finished whole up to there, index and lengths included. A write that fails
// all the same (an I/O error, a file size limit) leaves the chunks before it: the file is cut
// after the last whole one and its headers count what stayed (AviSalvage.h).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace avi {

// Whether a file of that name may be there already: a new-only file is created only where
// none is, in one step, so no other writer can be writing it.
enum class FileCreation { ReplaceExisting, NewOnly };
// Why the file could not be made or could take no more, for callers that tell the user.
enum class FileFailure { None, NameTaken, DiskFull, FileTooLarge, Other };

class ReservedAviFile {
public:
    ReservedAviFile() = default;
    ~ReservedAviFile() { close(); }
    ReservedAviFile(const ReservedAviFile &) = delete;
    ReservedAviFile &operator=(const ReservedAviFile &) = delete;

    // Creates (or, replacing, empties) the file and makes it the output's; the error text when
    // it cannot.
    std::optional<QString> open(AVFormatContext *output, const QString &path,
                                FileCreation creation = FileCreation::ReplaceExisting);
    bool isOpen() const { return fd_ >= 0; }

    // Writes the output's header and reserves the room to finish the file; false when the
    // writing stopped (stopReason).
    bool writeHeader();
    // One packet, after the empty chunks the muxer puts before it; false when it is not in
    // the file, which then takes no more.
    bool put(AVPacket *packet, std::int64_t emptyChunksBefore, bool interleaved = false);
    // Finishes the file by its trailer (index, headers); false when that failed too.
    bool writeTrailer();
    // After a write that failed halfway: cuts the file after its last whole chunk and makes its
    // headers count what stayed; the video frames it keeps, nothing when it is no AVI file.
    std::optional<std::int64_t> salvage();
    // Gives back the room reserved beyond the file's end and closes it.
    void close();

    // Why the writing stopped ("disk full" ...); empty while it can go on.
    QString stopReason() const { return stopReason_; }
    // Why the file could not be created, or why the writing stopped.
    FileFailure failure() const { return failure_; }
    // A write failed: the file is whole only up to the last chunk before it.
    bool broken() const { return broken_; }

private:
    bool reserveRoom(std::int64_t chunks, std::int64_t bytes);
    bool stop(int error);

    AVFormatContext *output_ = nullptr;
    int fd_ = -1;
    AVIOContext *io_ = nullptr;
    std::int64_t wholeEnd_ = 0;    // where the last chunk known to be on the disk whole ends
    std::int64_t expectedEnd_ = 0; // the file's end with every chunk so far and its index
    std::int64_t reservedEnd_ = 0; // the disk's room for the file, reserved up to here
    bool reserving_ = true;        // false on a file system that cannot reserve
    bool broken_ = false;
    QString stopReason_;
    FileFailure failure_ = FileFailure::None;
};

} // namespace avi
