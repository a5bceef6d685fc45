// libjpeg-turbo's own benchmark, tjbench, as the anchor of the JPEG benchmarks: it compresses
// a picture in memory for a while and reports its own rate, so its start-up stays outside the
// figure.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// tjbench's seconds to compress the picture file (a PPM) once, 4:2:0 at the quality, with
// the pixel options given (such as {"-bgr", "-bottomup"}), measured for about seconds.
std::optional<double> tjbenchSecondsPerFrame(const std::string &ppm, int quality,
                                             const std::vector<std::string> &pixelOptions,
                                             double seconds);

} // namespace bench
