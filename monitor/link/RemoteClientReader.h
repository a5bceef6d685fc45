// The calling side's readers of the line, byte by byte: the next non-empty line, a prompt
// that stands open at the end of the line, the size and block lines of a transfer checked
// against each other, and the stall of a block that stops arriving.
#pragma once

#include "monitor/link/RemoteLinkProtocol.h"

#include <optional>

namespace remotelink {

class ClientLineReader {
public:
    // A line feed starts the text afresh; a carriage return ends a non-empty line.
    std::optional<QByteArray> lineByte(char byte);
    // Either line end starts the text afresh; true once the text reads word in any case.
    bool promptByte(char byte, const char *word);
    void clear() { text_.clear(); }

private:
    void append(char byte);
    QByteArray text_;
};

struct TransferPlan {
    qint64 size = 0;
    qint64 blocks = 0;
    // Bytes of the last block that belong to the file.
    qint64 lastBlockBytes() const { return size - (blocks - 1) * BlockSize; }
};

// Nothing, and the request is to be aborted, unless size is a whole number of at least one
// byte and at most LargestFile and blocks is size / 1024 rounded up.
std::optional<TransferPlan> planTransfer(const QByteArray &sizeLine, const QByteArray &blocksLine);

class StallWatch {
public:
    // True once the buffered count has not grown for StallLimit.
    bool stalled(qint64 buffered, SteadyClock::time_point now);

private:
    qint64 lastCount_ = 0;
    std::optional<SteadyClock::time_point> deadline_;
};

} // namespace remotelink
