// The answer to the downloader's GET, read from bytes as they come: the header gathered up to
// its blank line however the blocks split it, then the body handed out as it is framed, by
// Content-Length, by chunks or by the server's close. Knows no sockets and no files, so the
// tables of odd answers run on it directly.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The number that follows the first blank of a status line, rounded to a 32-bit integer; 0
// when no number stands there.
int HttpStatusCode(QByteArrayView text);

class HttpResponseReader {
public:
    enum class State { Header, Body, Complete, Failed };
    static constexpr qsizetype MaximumHeaderBytes = 64 * 1024;

    // Takes the next bytes of the answer; the body bytes among them are appended to body.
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

    void feedHeader(QByteArrayView bytes, QByteArray &body);
    bool readHeader(QByteArrayView header);
    void feedBody(QByteArrayView bytes, QByteArray &body);
    void feedChunked(QByteArrayView bytes, QByteArray &body);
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
