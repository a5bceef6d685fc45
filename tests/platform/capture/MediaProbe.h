// Reads media files back with the real FFmpeg tools, so the tests judge what a player sees.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace media_probe {

// The first video stream as ffprobe reports it (width, height, codec_name, nb_frames ...);
// empty when ffprobe cannot read the file.
QJsonObject videoStream(const QString &path);
// The first sound stream, empty when there is none.
QJsonObject audioStream(const QString &path);
// The file's format section (format_name, size ...).
QJsonObject container(const QString &path);
// One decoded picture as top-down RGB bytes (frame 0 of a movie, or a still image).
QByteArray decodedRgb(const QString &path, int width, int height);
// Decodes every frame of the file: what FFmpeg complains of, "" when the whole file decodes.
QString decodeErrors(const QString &path);
// The pictures the video stream decodes to, counted by reading it through (-1 when unreadable).
int decodedFrames(const QString &path);
// The chunks of an AVI file's "movi" lists by kind, read from the file itself.
struct AviChunks {
    int video = 0; // frames, empty ones included
    int emptyVideo = 0;
    int sound = 0;
    bool index = false; // an "idx1" index follows the first "movi" list
};
AviChunks aviChunks(const QString &path);
// The first video stream's stored packets in the file's order, as ffprobe reads them.
struct Packet {
    int time = 0; // in the stream's time base: frames, for an AVI
    int bytes = 0;
    bool key = false;
};
std::vector<Packet> videoPackets(const QString &path);
// What FFmpeg itself draws for a lavfi pattern of that size, as top-down RGB bytes.
QByteArray referencePattern(const QString &pattern, int width, int height);

} // namespace media_probe
