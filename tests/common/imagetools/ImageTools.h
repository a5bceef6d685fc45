// What the image tests ask of real tools: ffmpeg to make and decode pictures, ffprobe and
// djpeg to read what our writers produced.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace image_tools {

struct ToolResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ToolResult run(const QString &program, const QStringList &arguments);

// ffmpeg's test picture of that size as a BMP file in the given pixel format (bgr24, pal8,
// rgb565, bgra ...).
void makeTestBmp(const QString &path, int width, int height, const QString &pixelFormat);

// The picture a file holds as decoded by ffmpeg, upright, in 24-bit RGB.
QImage decodeWithFfmpeg(const QString &path);

// ffprobe's codec name, width and height of the first video stream ("mjpeg 640 480").
QString probeStream(const QString &path);

// Encodes the picture with libjpeg-turbo's own cjpeg the way TurboJPEG does at that quality
// (baseline tables, 4:2:0, the fast DCT below 96 and the accurate one from 96) and returns
// what djpeg decodes from it, as a PPM.
QByteArray cjpegReference(const QImage &picture, int quality, const QString &folder);

// What djpeg decodes from a JPEG file, as a PPM.
QByteArray djpeg(const QString &path);

// A picture of distinct, position-dependent colours.
QImage patternImage(int width, int height);

} // namespace image_tools
