// Finishing an AVI file whose writing broke off (a write refused halfway, a file size limit),
// from what is on the disk alone: the file is cut after its last whole chunk, its open RIFF and
// "movi" lists are closed there, and the headers count the frames and the sound that stayed.
// No index is added, as the disk may have no room for one: readers then walk the "movi" list.
#pragma once

#include <cstdint>
#include <optional>

namespace avi {

// fd: the file, open for reading and writing; wholeEnd: where the last chunk known to be
// whole ends. The number of video frames the file keeps; nothing when it is no AVI file.
std::optional<std::int64_t> salvageAvi(int fd, std::int64_t wholeEnd);

} // namespace avi
