// Reads an open local file in the small blocks an upload sends, from large reads: a read
// call per 100-byte block would cost more than sending the block.
#pragma once

#include <QByteArray>
#include <QFile>

namespace inet {

class BlockReader {
public:
    static constexpr qsizetype ChunkBytes = 64 * 1024;

    explicit BlockReader(QFile &file)
        : file_(file) {}

    // Copies the next length bytes of the file into block; false when the file ends
    // earlier or cannot be read (the file's errorString() says why).
    bool read(char *block, qsizetype length);

private:
    bool refill();

    QFile &file_;
    QByteArray chunk_;
    qsizetype position_ = 0;
};

} // namespace inet
