// The compressor code (FOURCC) of the first video stream of an AVI file, read from the stream
// header in the file's header list: what the studio names when asked which codec a movie
// was compressed with. A parser over the file's first bytes, so it needs no open movie.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace media {

// The bytes of the header list are enough; the first AviHeaderBytes of a file hold them for the
// files the studio writes and reads.
constexpr qsizetype AviHeaderBytes = 1024 * 1024;

// The four characters of the video stream's handler (or, when the handler is left blank, of
// its format's compression, "DIB " for uncompressed pictures); nothing when the bytes are no
// AVI or hold no video stream.
std::optional<QByteArray> videoCompressorCode(QByteArrayView fileStart);

// The same for a file on disk; nothing when it cannot be read.
std::optional<QByteArray> videoCompressorCodeOfFile(const QString &fileName);

} // namespace media
