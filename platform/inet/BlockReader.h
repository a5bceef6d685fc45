// Reads an open local file in the small blocks an upload sends, from large reads: a read
// call per 100-byte block would cost more than sending the block. Blocks are handed out in
// place, without a copy.
#pragma once

#include <QByteArray>
#include <QFile>

namespace inet {

class BlockReader {
public:
    static constexpr qsizetype ChunkBytes = 64 * 1024;

    explicit BlockReader(QFile &file)
        : file_(file) {}

    // The next length bytes of the file, valid until the next call; null when the file ends
    // earlier or cannot be read (the file's errorString() says why).
    const char *next(qsizetype length);

private:
    bool refill(qsizetype length);

    QFile &file_;
    QByteArray chunk_;
    qsizetype position_ = 0;
};

} // namespace inet
