/*
 * Reads an HTTP answer as a state machine fed with blocks of any size. feedHeader gathers bytes in
 * pending_ until the blank line, readHeader picks the framing, and feedBody passes body bytes to
 * the sink until the framing says the body is whole. remaining_ and pending_ change their use with
 * the framing and the chunk part, so each step must leave them ready for the next. The caller
 * reports the server's close through finish, without which a body framed by the close never
 * becomes Complete. Failed is final.
 */
#include "controls/update/HttpResponseReader.h"

#include "platform/basic/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Chunk size lines and trailer lines are short; one without an end is no HTTP.
constexpr qsizetype MaximumLineBytes = 8 * 1024;

QByteArrayView trimmed(QByteArrayView text) {
    return text.trimmed();
}

// Where the header's blank line ends, or -1. Bare line feeds are taken too.
qsizetype headerEnd(QByteArrayView bytes) {
    // Returns the offset just past the blank line: in "A\r\n\r\nB" the first line feed is at 2,
    // the match gives 5, and "B" stands there.
    for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') return i + 3;
    }
    return -1;
}

// Takes plain digits, with no sign. The limit of 18 digits keeps the value inside a qint64 without
// an overflow test in the loop.
std::optional<qint64> decimalLength(QByteArrayView text) {
    text = trimmed(text);
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Drops a chunk extension after ";" before reading: "1a;x=y" gives 26. Fifteen hexadecimal digits
// are 60 bits, so the value cannot overflow.
std::optional<qint64> hexadecimalSize(QByteArrayView line) {
    const qsizetype extension = line.indexOf(';');
    if (extension >= 0) line = line.first(extension);
    line = trimmed(line);
    if (line.isEmpty() || line.size() > 15) return std::nullopt;
    qint64 value = 0;
    for (char c : line) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

// For "HTTP/1.1 200 OK" the number is read from "200 OK", giving 200. The text is cut at the line
// feed so that a later header line cannot supply the number.
int HttpStatusCode(QByteArrayView text) {
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0) return 0;
    const QByteArrayView rest = text.sliced(blank + 1);
    const qsizetype lineEnd = rest.indexOf('\n');
    const double value = basic::numericValue(
        std::string_view(rest.data(), static_cast<size_t>(lineEnd < 0 ? rest.size() : lineEnd)));
    // Guards the conversion below: a value that is not finite or lies outside the 32-bit range
    // counts as no status.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<std::int32_t>::max())
        return 0;
    return basic::toInt32(value);
}

HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes, QByteArray &body) {
    return feed(bytes, [&body](QByteArrayView piece) {
        body.append(piece);
        return true;
    });
}

// One call can pass from header to body, since feedHeader hands on what follows the blank line.
// After a failure further bytes are ignored; after completion even one more byte is a failure.
HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes, const BodySink &sink) {
    if (state_ == State::Header)
        feedHeader(bytes, sink);
    else if (state_ == State::Body)
        feedBody(bytes, sink);
    else if (state_ == State::Complete && !bytes.isEmpty())
        fail(QStringLiteral("bytes past the end of the body"));
    return state_;
}

HttpResponseReader::State HttpResponseReader::finish() {
    // Must come first: a close is the proper end for this framing, and the last test would
    // otherwise fail it.
    if (state_ == State::Body && framing_ == Framing::ByClose) state_ = State::Complete;
    if (state_ == State::Header) fail(QStringLiteral("closed before the header ended"));
    if (state_ == State::Body) fail(QStringLiteral("closed before the body ended"));
    return state_;
}

// Pieces already handed to the sink are not taken back, so a caller has to discard them itself.
void HttpResponseReader::fail(const QString &why) {
    state_ = State::Failed;
    failure_ = why;
    pending_.clear();
}

void HttpResponseReader::feedHeader(QByteArrayView bytes, const BodySink &sink) {
    // Only the new bytes and the three before them can hold the blank line's end.
    const qsizetype searchFrom = std::max<qsizetype>(0, pending_.size() - 3);
    pending_.append(bytes);
    const qsizetype end = headerEnd(QByteArrayView(pending_).sliced(searchFrom));
    if (end < 0) {
        if (pending_.size() > MaximumHeaderBytes) fail(QStringLiteral("header too long"));
        return;
    }
    const qsizetype headerBytes = searchFrom + end;
    // Needed besides the test above, because one large block can bring an overlong header together
    // with its end.
    if (headerBytes > MaximumHeaderBytes) return fail(QStringLiteral("header too long"));
    // Empties pending_, which takeLine will use for chunk lines, while received keeps the bytes
    // alive for the views below.
    const QByteArray received = std::exchange(pending_, {});
    if (!readHeader(QByteArrayView(received).first(headerBytes))) return;
    // Replaces the Complete that readHeader sets for a length of 0. feedBody therefore has to run
    // even with no bytes left, as that call completes the empty body.
    state_ = State::Body;
    feedBody(QByteArrayView(received).sliced(headerBytes), sink);
}

bool HttpResponseReader::readHeader(QByteArrayView header) {
    statusCode_ = HttpStatusCode(header);
    // Any other status fails the answer, redirects included, so no body of theirs reaches the
    // sink.
    if (statusCode_ != 200) {
        fail(QStringLiteral("status %1").arg(statusCode_));
        return false;
    }
    bool first = true;
    for (QByteArrayView rest = header; !rest.isEmpty();) {
        const qsizetype lineEnd = rest.indexOf('\n');
        const QByteArrayView line = rest.first(lineEnd < 0 ? rest.size() : lineEnd);
        rest = lineEnd < 0 ? QByteArrayView() : rest.sliced(lineEnd + 1);
        if (std::exchange(first, false)) continue; // the status line
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArrayView name = trimmed(line.first(colon));
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Looks for the word anywhere in the value, so "gzip, chunked" counts too.
            if (QByteArray(value.data(), value.size()).toLower().contains("chunked"))
                framing_ = Framing::Chunked;
        } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const auto length = decimalLength(value);
            // A repeated Content-Length is accepted when it says the same number; two different
            // ones leave the body's end in doubt and fail.
            if (!length || (contentLength_ && *contentLength_ != *length)) {
                fail(QStringLiteral("unreadable Content-Length"));
                return false;
            }
            contentLength_ = length;
        }
    }
    // Chunks frame the body even when a length is given as well.
    if (framing_ != Framing::Chunked && contentLength_) {
        framing_ = Framing::ByLength;
        remaining_ = *contentLength_;
        if (remaining_ == 0) state_ = State::Complete;
    }
    return true;
}

void HttpResponseReader::deliver(QByteArrayView piece, const BodySink &sink) {
    if (!piece.isEmpty() && !sink(piece)) fail(QStringLiteral("the body could not be kept"));
}

void HttpResponseReader::feedBody(QByteArrayView bytes, const BodySink &sink) {
    if (state_ == State::Complete) {
        if (!bytes.isEmpty()) fail(QStringLiteral("bytes past the end of the body"));
        return;
    }
    switch (framing_) {
    case Framing::ByClose:
        deliver(bytes, sink);
        return;
    case Framing::ByLength:
        // Tested before delivery, so a block that runs over hands none of its bytes to the sink.
        if (bytes.size() > remaining_) return fail(QStringLiteral("bytes past Content-Length"));
        remaining_ -= bytes.size();
        // Set before the delivery on purpose: if the sink refuses the last piece, fail must have
        // the final word over Complete.
        if (remaining_ == 0) state_ = State::Complete;
        deliver(bytes, sink);
        return;
    case Framing::Chunked:
        feedChunked(bytes, sink);
        return;
    }
}

// Takes one line (its end dropped) once it is whole; keeps a part line for the next bytes.
bool HttpResponseReader::takeLine(QByteArrayView &bytes, QByteArray &line) {
    // A false return means either that bytes is used up or that the reader has failed; both end
    // the loop in feedChunked.
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0) {
        pending_.append(bytes);
        bytes = {};
        if (pending_.size() > MaximumLineBytes) fail(QStringLiteral("chunk line too long"));
        return false;
    }
    line = pending_ + bytes.first(end).toByteArray();
    pending_.clear();
    bytes = bytes.sliced(end + 1);
    // Done on the joined line, because the carriage return may have come with an earlier block.
    if (line.endsWith('\r')) line.chop(1);
    return true;
}

// Goes round Size, Data and DataEnd for each chunk. "5\r\nhello\r\n0\r\n\r\n" reads size 5,
// delivers "hello", takes the empty line, reads size 0 and completes at the blank trailer line.
// chunkPart_ and remaining_ keep the place between calls.
void HttpResponseReader::feedChunked(QByteArrayView bytes, const BodySink &sink) {
    QByteArray line;
    while (state_ == State::Body && !bytes.isEmpty()) {
        switch (chunkPart_) {
        case ChunkPart::Size: {
            if (!takeLine(bytes, line)) break;
            const auto size = hexadecimalSize(line);
            if (!size) return fail(QStringLiteral("unreadable chunk size"));
            remaining_ = *size;
            chunkPart_ = remaining_ == 0 ? ChunkPart::Trailer : ChunkPart::Data;
            break;
        }
        case ChunkPart::Data: {
            // A chunk may span several blocks: with 5 due and 3 at hand, 3 are delivered and 2
            // stay in remaining_.
            const qsizetype taken = std::min<qint64>(remaining_, bytes.size());
            deliver(bytes.first(taken), sink);
            bytes = bytes.sliced(taken);
            remaining_ -= taken;
            if (remaining_ == 0) chunkPart_ = ChunkPart::DataEnd;
            break;
        }
        case ChunkPart::DataEnd:
            if (!takeLine(bytes, line)) break;
            // The line end after the data must follow at once; anything before it means the chunk
            // did not match its stated size.
            if (!line.isEmpty()) return fail(QStringLiteral("chunk longer than its size"));
            chunkPart_ = ChunkPart::Size;
            break;
        case ChunkPart::Trailer:
            if (!takeLine(bytes, line)) break;
            // Trailer lines are read and dropped; the empty one ends the body.
            if (line.isEmpty()) state_ = State::Complete;
            break;
        }
    }
    if (state_ == State::Complete && !bytes.isEmpty())
        fail(QStringLiteral("bytes past the last chunk"));
}
