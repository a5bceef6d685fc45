/*
 * Repairs an AVI file whose writing broke off, editing it in place through a file descriptor. The
 * file is first cut to the length the caller gives, then one walk over its RIFF chunks finds where
 * the whole chunks end and totals the data of each stream. Whatever follows is cut off, the sizes
 * of a RIFF and "movi" list left open are filled in, and the totals go into the headers. The walk
 * has to come first, since every number written afterwards is worked out from it.
 */
#include "platform/avi/AviSalvage.h"

#include <array>
#include <cstring>
#include <map>
#include <unistd.h>
#include <vector>

namespace avi {
namespace {

// Bits of the flags field in the "avih" header, cleared there when the cut leaves the file without
// an index.
constexpr std::uint32_t HasIndex = 0x10;
constexpr std::uint32_t MustUseIndex = 0x20;

// The size counts neither the eight bytes of id and size nor the pad byte that follows odd data: a
// chunk at 100 with size 5 ends at 113, and the next one starts at 114.
struct Chunk {
    std::int64_t at = 0; // where its id starts
    char id[5] = {};
    std::uint32_t size = 0;
    char form[5] = {}; // of a RIFF or LIST chunk
    std::int64_t dataAt() const { return at + 8; }
    std::int64_t end() const { return at + 8 + size; }
    bool is(const char *name) const { return std::memcmp(id, name, 4) == 0; }
    bool isList(const char *type) const {
        return (is("LIST") || is("RIFF")) && std::memcmp(form, type, 4) == 0;
    }
};

// Reads and writes at given positions, so the descriptor's own file offset is neither used nor
// moved. The descriptor stays the caller's and is not closed here.
class AviFileAccess {
public:
    AviFileAccess(int fd, std::int64_t length)
        : fd_(fd)
        , length_(length) {}

    std::int64_t length() const { return length_; }

    // Null when fewer than eight bytes are left or the read fails. The size is returned as
    // claimed, even if it reaches past the end of the file, so callers compare end() with their
    // own limit.
    std::optional<Chunk> chunkAt(std::int64_t at) const {
        std::array<char, 12> bytes{};
        if (at + 8 > length_ || !read(at, bytes.data(), 8)) return std::nullopt;
        Chunk chunk;
        chunk.at = at;
        std::memcpy(chunk.id, bytes.data(), 4);
        chunk.size = le32(bytes.data() + 4);
        if ((chunk.is("RIFF") || chunk.is("LIST")) && at + 12 <= length_ &&
            read(at + 8, bytes.data() + 8, 4))
            std::memcpy(chunk.form, bytes.data() + 8, 4);
        return chunk;
    }

    std::uint32_t read32(std::int64_t at) const {
        char bytes[4] = {};
        read(at, bytes, 4);
        return le32(bytes);
    }
    std::uint16_t read16(std::int64_t at) const {
        unsigned char bytes[2] = {};
        read(at, bytes, 2);
        return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
    bool write32(std::int64_t at, std::uint32_t value) const {
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        return pwrite(fd_, bytes, 4, at) == 4;
    }

private:
    static std::uint32_t le32(const char *bytes) {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes);
        // The top byte is widened to unsigned first, because shifting it as an int could run into
        // the sign bit.
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    bool read(std::int64_t at, void *buffer, size_t count) const {
        return pread(fd_, buffer, count, at) == static_cast<ssize_t>(count);
    }

    int fd_;
    std::int64_t length_;
};

// Stream number of a data chunk ("00dc", "01wb" ...), -1 for any other chunk.
int streamOf(const Chunk &chunk) {
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    const int high = digit(chunk.id[0]);
    const int low = digit(chunk.id[1]);
    return high < 0 || low < 0 ? -1 : high * 10 + low;
}

// A movie may span several RIFFs: the main header gets the frames of the first one alone, the
// stream headers the totals of all.
struct StreamCount {
    std::int64_t chunks = 0;
    std::int64_t firstRiffChunks = 0;
    std::int64_t bytes = 0;
};

struct Riff {
    std::int64_t at = 0;
    std::int64_t moviAt = 0;
};

struct Layout {
    std::vector<Riff> riffs;
    std::int64_t end = 0; // where the last whole chunk ends
    bool open = false;    // the last RIFF and its "movi" list still need their sizes
    std::map<int, StreamCount> counts;
};

// The end a chunk claims, or the end of what holds it when it claims more or nothing (a list
// still being written when the writing broke off).
std::int64_t endWithin(const Chunk &chunk, std::int64_t limit) {
    return chunk.size == 0 || chunk.end() > limit ? limit : chunk.end();
}

std::optional<Chunk> findMovi(const AviFileAccess &file, std::int64_t from, std::int64_t to) {
    for (std::int64_t at = from; at + 12 <= to;) {
        const std::optional<Chunk> chunk = file.chunkAt(at);
        if (!chunk) return std::nullopt;
        // Tested before the end is checked: a "movi" list still being written may claim any size,
        // and it is the one chunk allowed to do so.
        if (chunk->isList("movi")) return chunk;
        if (chunk->end() > to) return std::nullopt;
        at = chunk->end() + chunk->size % 2;
    }
    return std::nullopt;
}

// Counts the data chunks in [from, to) by stream; the end of the last whole one.
std::int64_t countChunks(const AviFileAccess &file, std::int64_t from, std::int64_t to,
                         bool firstRiff, std::map<int, StreamCount> &counts) {
    std::int64_t at = from;
    while (at + 8 <= to) {
        const std::optional<Chunk> chunk = file.chunkAt(at);
        // A chunk cut short ends the count. With to at 1000, a chunk at 900 claiming 200 bytes
        // would end at 1108, so 900 is returned.
        if (!chunk || chunk->end() > to) break;
        // Chunks whose id does not start with two digits, such as an "ix00" index, are stepped
        // over but not counted.
        if (const int stream = streamOf(*chunk); stream >= 0) {
            StreamCount &count = counts[stream];
            ++count.chunks;
            if (firstRiff) ++count.firstRiffChunks;
            count.bytes += chunk->size;
        }
        // The pad byte of the last chunk may be missing, so the position is held at the limit.
        at = std::min(chunk->end() + chunk->size % 2, to);
    }
    return at;
}

std::optional<Layout> readLayout(const AviFileAccess &file) {
    Layout layout;
    for (std::int64_t at = 0; at + 12 <= file.length();) {
        const std::optional<Chunk> riff = file.chunkAt(at);
        if (!riff || !riff->isList(layout.riffs.empty() ? "AVI " : "AVIX")) break;
        const std::int64_t riffEnd = endWithin(*riff, file.length());
        const std::optional<Chunk> movi = findMovi(file, riff->dataAt() + 4, riffEnd);
        // A RIFF that has no "movi" list yet is given up whole: the end stays at that of the RIFF
        // before it.
        if (!movi) break;
        layout.riffs.push_back({at, movi->at});
        const std::int64_t moviEnd = endWithin(*movi, riffEnd);
        const std::int64_t chunksEnd =
            countChunks(file, movi->dataAt() + 4, moviEnd, layout.riffs.size() == 1, layout.counts);
        // The ends differ when a size is still zero or claims too much: in a file of 10000 bytes,
        // a first RIFF of size 0 claims to end at 8 but is given 10000.
        layout.open = riffEnd != riff->end() || moviEnd != movi->end();
        if (layout.open) {
            // In an open RIFF nothing after the data chunks is kept, so an index that was only
            // partly written goes too.
            layout.end = chunksEnd;
            break;
        }
        layout.end = riffEnd;
        at = riffEnd + riff->size % 2;
    }
    if (layout.riffs.empty()) return std::nullopt;
    return layout;
}

// The stream headers in the order of the streams, with what their counts mean.
struct StreamHeader {
    std::int64_t lengthAt = 0;
    bool video = false;
    std::uint16_t blockAlign = 0;
};

// Changes only fields that already exist, so no byte of the file moves. The "hdrl" list must come
// directly after the 12 bytes that open the first RIFF, otherwise the headers are left as they
// are.
void patchHeaders(const AviFileAccess &file, const Layout &layout, std::int64_t videoFrames) {
    const std::optional<Chunk> first = file.chunkAt(0);
    const std::optional<Chunk> hdrl = file.chunkAt(12);
    if (!first || !hdrl || !hdrl->isList("hdrl")) return;
    std::vector<StreamHeader> streams;
    const auto eachChunk = [&file](std::int64_t from, std::int64_t to, auto &&visit) {
        for (std::int64_t at = from; at + 8 <= to;) {
            const std::optional<Chunk> chunk = file.chunkAt(at);
            if (!chunk || chunk->end() > to) return;
            visit(*chunk);
            at = chunk->end() + chunk->size % 2;
        }
    };
    // The first RIFF keeps what follows its data unless it is itself the open one, which is the
    // case only when the last RIFF is open and there is no other.
    const bool indexed = !layout.open || layout.riffs.size() > 1;
    eachChunk(hdrl->dataAt() + 4, hdrl->end(), [&](const Chunk &chunk) {
        if (chunk.is("avih") && chunk.size >= 20) {
            const std::int64_t firstRiffFrames =
                layout.counts.count(0) ? layout.counts.at(0).firstRiffChunks : 0;
            file.write32(chunk.dataAt() + 16, static_cast<std::uint32_t>(firstRiffFrames));
            const std::uint32_t flags = file.read32(chunk.dataAt() + 12);
            if (!indexed) file.write32(chunk.dataAt() + 12, flags & ~(HasIndex | MustUseIndex));
        } else if (chunk.isList("strl")) {
            // Added even if the list turns out to hold no "strh", because the position in this
            // vector is the stream number the counts are looked up by.
            StreamHeader &stream = streams.emplace_back();
            eachChunk(chunk.dataAt() + 4, chunk.end(), [&](const Chunk &part) {
                if (part.is("strh") && part.size >= 36) {
                    char type[4] = {};
                    const std::uint32_t fourcc = file.read32(part.dataAt());
                    std::memcpy(type, &fourcc, 4);
                    stream.video = std::memcmp(type, "vids", 4) == 0;
                    stream.lengthAt = part.dataAt() + 32;
                } else if (part.is("strf") && part.size >= 14) {
                    stream.blockAlign = file.read16(part.dataAt() + 12);
                }
            });
        } else if (chunk.isList("odml")) {
            eachChunk(chunk.dataAt() + 4, chunk.end(), [&](const Chunk &part) {
                if (part.is("dmlh") && part.size >= 4)
                    file.write32(part.dataAt(), static_cast<std::uint32_t>(videoFrames));
            });
        }
    });
    for (size_t index = 0; index < streams.size(); ++index) {
        const StreamHeader &stream = streams[index];
        const auto found = layout.counts.find(static_cast<int>(index));
        const StreamCount count = found == layout.counts.end() ? StreamCount{} : found->second;
        if (stream.lengthAt == 0) continue;
        // Video length is in frames, one per chunk; sound length is in blocks, so 176400 bytes in
        // blocks of 4 give 44100. A block size of zero counts as 1 to avoid dividing by it.
        const std::int64_t length =
            stream.video ? count.chunks : count.bytes / std::max<int>(stream.blockAlign, 1);
        file.write32(stream.lengthAt, static_cast<std::uint32_t>(length));
    }
}

} // namespace

// Returns the number of chunks in stream 0, or null when a cut fails or no RIFF with a "movi" list
// is found. The first cut has already been made by the time the layout is read.
std::optional<std::int64_t> salvageAvi(int fd, std::int64_t wholeEnd) {
    if (ftruncate(fd, wholeEnd) != 0) return std::nullopt;
    const AviFileAccess file(fd, wholeEnd);
    const std::optional<Layout> layout = readLayout(file);
    if (!layout) return std::nullopt;
    if (layout->end < wholeEnd && ftruncate(fd, layout->end) != 0) return std::nullopt;
    const Riff &last = layout->riffs.back();
    if (layout->open) {
        // Sizes leave out the eight bytes before the data: with the end at 5000, a RIFF at 0 gets
        // 4992 and a "movi" list at 4084 gets 908.
        file.write32(last.at + 4, static_cast<std::uint32_t>(layout->end - last.at - 8));
        file.write32(last.moviAt + 4, static_cast<std::uint32_t>(layout->end - last.moviAt - 8));
    }
    const auto video = layout->counts.find(0);
    const std::int64_t frames = video == layout->counts.end() ? 0 : video->second.chunks;
    patchHeaders(file, *layout, frames);
    return frames;
}

} // namespace avi
