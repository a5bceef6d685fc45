/*
 * Gathers the calling side's bytes into lines or prompts, turns a transfer's two number lines into
 * a checked plan, and times a block whose byte count stands still.
 */
#include "monitor/link/RemoteClientReader.h"

#include <cstring>

namespace remotelink {

namespace {

constexpr qsizetype LongestLine = 4096;

// Eighteen digits always fit a qint64, so the conversion cannot overflow; a sign or an inner blank
// is refused.
std::optional<qint64> wholeNumber(const QByteArray &line) {
    const QByteArray digits = line.trimmed();
    if (digits.isEmpty() || digits.size() > 18) return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return digits.toLongLong();
}

} // namespace

void ClientLineReader::append(char byte) {
    if (text_.size() < LongestLine) text_ += byte;
}

std::optional<QByteArray> ClientLineReader::lineByte(char byte) {
    if (byte == '\n') {
        text_.clear();
        return std::nullopt;
    }
    if (byte != '\r') {
        append(byte);
        return std::nullopt;
    }
    if (text_.isEmpty()) return std::nullopt;
    QByteArray line;
    line.swap(text_);
    return line;
}

bool ClientLineReader::promptByte(char byte, const char *word) {
    if (byte == '\n' || byte == '\r') {
        text_.clear();
        return false;
    }
    append(byte);
    // The word must be given in capitals, since only the received text is folded.
    if (text_.size() != qsizetype(std::strlen(word)) || text_.toUpper() != word) return false;
    text_.clear();
    return true;
}

std::optional<TransferPlan> planTransfer(const QByteArray &sizeLine, const QByteArray &blocksLine) {
    const auto size = wholeNumber(sizeLine);
    const auto blocks = wholeNumber(blocksLine);
    // For a size of 2500 the one accepted count is 3, as (2500 + 1023) / 1024 gives 3.
    if (!size || !blocks || *size < 1 || *size > LargestFile || *blocks != blockCount(*size))
        return std::nullopt;
    return TransferPlan{*size, *blocks};
}

bool StallWatch::stalled(qint64 buffered, SteadyClock::time_point now) {
    // A count that shrinks drops the deadline too; the next call with an unchanged count sets a
    // new one.
    if (buffered != lastCount_) {
        lastCount_ = buffered;
        deadline_.reset();
        return false;
    }
    if (!deadline_) {
        deadline_ = now + StallLimit;
        return false;
    }
    return now > *deadline_;
}

} // namespace remotelink
