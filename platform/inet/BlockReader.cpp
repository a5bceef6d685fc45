#include "platform/inet/BlockReader.h"

#include <cstring>

namespace inet {

bool BlockReader::refill() {
    chunk_.resize(ChunkBytes);
    const qint64 got = file_.read(chunk_.data(), ChunkBytes);
    chunk_.resize(got > 0 ? got : 0);
    position_ = 0;
    return got > 0;
}

bool BlockReader::read(char *block, qsizetype length) {
    while (length > 0) {
        if (position_ == chunk_.size() && !refill()) return false;
        const qsizetype piece = std::min(length, chunk_.size() - position_);
        std::memcpy(block, chunk_.constData() + position_, static_cast<std::size_t>(piece));
        block += piece;
        position_ += piece;
        length -= piece;
    }
    return true;
}

} // namespace inet
