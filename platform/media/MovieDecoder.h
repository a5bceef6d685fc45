// The pictures of a movie file, one frame at a time, by frame number: what the media player
// shows. Frames are counted by their place in the stream, a dropped frame showing the picture
// before it. Reads any container and video codec FFmpeg knows; sound streams are passed over.
// No windows here, so it can be driven and tested on its own.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

namespace media {

class MovieDecoder {
public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder &) = delete;
    MovieDecoder &operator=(const MovieDecoder &) = delete;

    // False, with the reason in errorText(), when the file holds no video it can decode.
    bool open(const QString &fileName);
    void close();
    bool isOpen() const;
    QString errorText() const { return errorText_; }

    double framesPerSecond() const;
    qint64 frameCount() const;
    QSize frameSize() const;

    // The picture of frame number index (0-based); nothing past the end or on a broken frame.
    std::optional<QImage> frameAt(qint64 index);
    // The picture after the last one returned; nothing at the end of the movie.
    std::optional<QImage> nextFrame();

private:
    struct State;
    std::unique_ptr<State> state_;
    QString errorText_;
};

} // namespace media
