/*
 * Finds the modem's word in a stream of bytes by gathering one line at a time and judging it when
 * its line end arrives. Bytes announced through passOver are only counted down, so it must be
 * called before they are fed to lostAt.
 */
#include "monitor/link/CarrierWatch.h"

namespace remotelink {

namespace {

constexpr qsizetype WordLength = qsizetype(sizeof NoCarrier - 1);

bool isLineEnd(char byte) {
    return byte == '\r' || byte == '\n';
}

bool isTheWord(const QByteArray &line) {
    return line.size() == WordLength && line.toUpper() == NoCarrier;
}

} // namespace

void CarrierWatch::passOver(qint64 count) {
    if (count <= 0) return;
    blockBytesLeft_ += count;
    // Text from before the block must not join up with text after it.
    line_.clear();
}

bool CarrierWatch::lostAt(char byte) {
    if (blockBytesLeft_ > 0) {
        --blockBytesLeft_;
        return false;
    }
    if (!isLineEnd(byte)) {
        // Only the word's own length is of interest: a longer line is no modem result.
        if (line_.size() <= WordLength) line_ += byte;
        return false;
    }
    const bool lost = isTheWord(line_);
    line_.clear();
    return lost;
}

bool CarrierWatch::lostAhead(const QByteArray &unread) const {
    // The trial runs on a copy, so the same bytes can still be fed to this watch later.
    CarrierWatch ahead = *this;
    for (const char byte : unread)
        if (ahead.lostAt(byte)) return true;
    return false;
}

void CarrierWatch::clear() {
    line_.clear();
    blockBytesLeft_ = 0;
}

bool CarrierWatch::endsWithLoss(const QByteArray &bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && isLineEnd(bytes.at(end - 1)))
        --end;
    if (end == bytes.size()) return false; // the word is whole only once its line has ended
    // For "ab\r\nNO CARRIER\r\n", 16 bytes, end has dropped to 14 and start is 4; the byte before
    // start is a line end, so the word counts.
    const qsizetype start = end - WordLength;
    if (start < 0 || (start > 0 && !isLineEnd(bytes.at(start - 1)))) return false;
    return isTheWord(bytes.mid(start, WordLength));
}

} // namespace remotelink
