// The answer to the downloader's GET, read from bytes as they come: the header gathered up to
// its blank line however the blocks split it, then the body handed out as it is framed, by
// Content-Length, by chunks or by the server's close. Knows no sockets and no files, so the
// tables of odd answers run on it directly.
#pragma once

#include "platform/com/ControlExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

// The number that follows the first blank of a status line, rounded to a 32-bit integer; 0
// when no number stands there.
MORVANEL_CONTROL_EXPORT int HttpStatusCode(QByteArrayView text);

class MORVANEL_CONTROL_EXPORT HttpResponseReader {
public:
    enum class State { Header, Body, Complete, Failed };
    static constexpr qsizetype MaximumHeaderBytes = 64 * 1024;

    // Where the body goes, piece by piece as it is taken out of the answer; false stops the
    // reading as failed (a write that did not go through).
    using BodySink = std::function<bool(QByteArrayView piece)>;

    // Takes the next bytes of the answer and hands the body bytes among them to sink.
    State feed(QByteArrayView bytes, const BodySink &sink);
    // The same, collecting the body bytes in body.
    State feed(QByteArrayView bytes, QByteArray &body);
    // The server has closed: Complete when the body came whole, else Failed.
    State finish();

    State state() const { return state_; }
    int statusCode() const { return statusCode_; }
    std::optional<qint64> contentLength() const { return contentLength_; }
    // Why the answer failed, for a reader of the code rather than the user.
    QString failure() const { return failure_; }

private:
    enum class Framing { ByLength, Chunked, ByClose };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    void feedHeader(QByteArrayView bytes, const BodySink &sink);
    bool readHeader(QByteArrayView header);
    void feedBody(QByteArrayView bytes, const BodySink &sink);
    void feedChunked(QByteArrayView bytes, const BodySink &sink);
    void deliver(QByteArrayView piece, const BodySink &sink);
    bool takeLine(QByteArrayView &bytes, QByteArray &line);
    void fail(const QString &why);

    State state_ = State::Header;
    Framing framing_ = Framing::ByClose;
    ChunkPart chunkPart_ = ChunkPart::Size;
    QByteArray pending_; // the header so far, or a chunk line so far
    int statusCode_ = 0;
    std::optional<qint64> contentLength_;
    qint64 remaining_ = 0; // body bytes still due (by length), or bytes left of this chunk
    QString failure_;
};
