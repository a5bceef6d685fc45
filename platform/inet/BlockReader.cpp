#include "platform/inet/BlockReader.h"

#include <algorithm>
#include <cstring>

namespace inet {

// The bytes not handed out yet move to the front, so a block never straddles two reads.
bool BlockReader::refill(qsizetype length) {
    const qsizetype kept = chunk_.size() - position_;
    if (kept > 0) std::memmove(chunk_.data(), chunk_.constData() + position_, std::size_t(kept));
    chunk_.resize(std::max(ChunkBytes, length));
    qsizetype filled = kept;
    while (filled < length) {
        const qint64 got = file_.read(chunk_.data() + filled, chunk_.size() - filled);
        if (got <= 0) break;
        filled += got;
    }
    chunk_.resize(filled);
    position_ = 0;
    return filled >= length;
}

const char *BlockReader::next(qsizetype length) {
    if (chunk_.size() - position_ < length && !refill(length)) return nullptr;
    const char *block = chunk_.constData() + position_;
    position_ += length;
    return block;
}

} // namespace inet
