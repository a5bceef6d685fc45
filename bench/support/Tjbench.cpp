/*
 * Runs tjbench as a child, captures its table and turns the rate on the last line into seconds a
 * picture. A failed run or an unreadable line gives no value rather than a zero.
 */
#include "bench/support/Tjbench.h"

#include "bench/support/BenchHarness.h"

#include <cstdlib>
#include <sstream>

namespace bench {

std::optional<double> tjbenchSecondsPerFrame(const std::string &ppm, int quality,
                                             const std::vector<std::string> &pixelOptions,
                                             double seconds) {
    std::vector<std::string> argv{"tjbench", ppm, std::to_string(quality)};
    argv.insert(argv.end(), pixelOptions.begin(), pixelOptions.end());
    for (const char *option : {"-subsamp", "420", "-componly", "-nowrite", "-quiet"})
        argv.emplace_back(option);
    argv.insert(argv.end(), {"-benchtime", std::to_string(seconds), "-warmup", "0.2"});
    const ChildRun run = runChild(argv, Output::Capture);
    if (!run.ok) return std::nullopt;
    // Its last line: <format> <order> 4:2:0 <quality> <width> <height> <megapixels a second>
    // <ratio> N/A
    std::string last;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    std::istringstream words(last);
    std::vector<std::string> fields;
    for (std::string word; words >> word;)
        fields.push_back(word);
    if (fields.size() < 8) return std::nullopt;
    // Columns are counted from the end, so the words before the width may vary in number. Text
    // that is no number becomes 0 and is refused below.
    const double width = std::atof(fields[fields.size() - 5].c_str());
    const double height = std::atof(fields[fields.size() - 4].c_str());
    const double megapixels = std::atof(fields[fields.size() - 3].c_str());
    if (width <= 0 || height <= 0 || megapixels <= 0) return std::nullopt;
    // For 640x480 at 307.2 megapixels a second: 307200 / 307200000 = 0.001 s.
    return width * height / (megapixels * 1e6);
}

} // namespace bench
