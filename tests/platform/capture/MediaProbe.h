// Reads media files back with the real FFmpeg tools, so the tests judge what a player sees.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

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
// What FFmpeg itself draws for a lavfi pattern of that size, as top-down RGB bytes.
QByteArray referencePattern(const QString &pattern, int width, int height);

} // namespace media_probe
