// Replays a kept fuzz corpus through a fuzz target's entry point: every file of the folders
// (or files) named on the command line, once each. A crash fails the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int replayFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path target(argv[i]);
        if (std::filesystem::is_directory(target)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(target))
                if (entry.is_regular_file()) replayed += replayFile(entry.path());
        } else if (std::filesystem::is_regular_file(target)) {
            replayed += replayFile(target);
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
