// The progress of a movie save: the status line shows the per cent done, pending events run,
// and the save stops when SaveCancelled is set or the program has been asked to end. The movie
// viewer's recompression hands SaveProgressCallback to the AVI file calls.
#pragma once

#include <cstdint>

namespace studio {

extern bool SaveCancelled;

// Returns AVIERR_USERABORT while SaveCancelled is set or once the end is requested, else 0.
std::int32_t SaveProgressCallback(std::int32_t percent);

} // namespace studio
