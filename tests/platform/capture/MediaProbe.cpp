#include "MediaProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace media_probe {
namespace {

QByteArray run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

QJsonObject probe(const QString &path) {
    return QJsonDocument::fromJson(run("ffprobe", {"-v", "error", "-show_streams", "-show_format",
                                                   "-of", "json", path}))
        .object();
}

QJsonObject streamOfType(const QString &path, const QString &type) {
    for (const QJsonValue &stream : probe(path)["streams"].toArray())
        if (stream["codec_type"].toString() == type) return stream.toObject();
    return {};
}

} // namespace

QJsonObject videoStream(const QString &path) {
    return streamOfType(path, "video");
}
QJsonObject audioStream(const QString &path) {
    return streamOfType(path, "audio");
}
QJsonObject container(const QString &path) {
    return probe(path)["format"].toObject();
}

QByteArray decodedRgb(const QString &path, int width, int height) {
    const QByteArray rgb = run("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "rgb24", "-"});
    return rgb.size() == width * height * 3 ? rgb : QByteArray();
}

QByteArray referencePattern(const QString &pattern, int width, int height) {
    const QString source = QStringLiteral("%1=size=%2x%3").arg(pattern).arg(width).arg(height);
    return run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"});
}

} // namespace media_probe
