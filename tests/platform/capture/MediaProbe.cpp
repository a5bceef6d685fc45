/*
 * Runs ffprobe and ffmpeg as child processes and turns their output into Qt values; only the AVI
 * chunk count walks the file's bytes itself. Most queries go through run(), which gives back empty
 * bytes on failure, so a failed tool shows up as an empty object, picture or list, or as -1 for
 * the frame count. No state is kept between calls: each query starts its own process or reads the
 * file anew.
 */
#include "MediaProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtEndian>

namespace media_probe {
namespace {

QByteArray run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program cannot be started, so a missing tool yields empty bytes
    // just as a failed one does.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

QJsonObject probe(const QString &path) {
    // Empty or malformed output parses to a null document, whose object() is empty, so a failure
    // passes through here without a check.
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
    // At three bytes a pixel with no row padding, a 4 x 2 picture must be exactly 24 bytes; any
    // other length gives an empty result.
    return rgb.size() == width * height * 3 ? rgb : QByteArray();
}

QString decodeErrors(const QString &path) {
    QProcess process;
    // The null output makes ffmpeg decode everything and write nothing. run() is no help here,
    // since it keeps standard output and the complaints go to standard error.
    process.start("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    if (!process.waitForFinished(120000)) return "ffmpeg did not finish";
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // An empty string means success to the caller, so a silent failure needs words of its own.
    if (process.exitCode() != 0 && errors.isEmpty()) return "ffmpeg failed";
    return errors;
}

int decodedFrames(const QString &path) {
    const QByteArray count =
        run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "csv=p=0", path});
    bool ok = false;
    const int frames = count.trimmed().toInt(&ok);
    return ok ? frames : -1;
}

AviChunks aviChunks(const QString &path) {
    QFile file(path);
    AviChunks chunks;
    if (!file.open(QIODevice::ReadOnly)) return chunks;
    const QByteArray bytes = file.readAll();
    // Does not check its bounds: each loop condition below makes sure that the size field lies
    // inside the file before this reads it.
    const auto sizeAt = [&bytes](qint64 at) {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    };
    // RIFF chunks one after the other; in each, the "movi" list and what follows it.
    for (qint64 riff = 0; riff + 12 <= bytes.size();) {
        // The stored size leaves out the 8 bytes of id and size. One that reaches past the end of
        // the file is cut to the file's length.
        const qint64 riffEnd = std::min<qint64>(riff + 8 + sizeAt(riff + 4), bytes.size());
        for (qint64 at = riff + 12; at + 8 <= riffEnd;) {
            const QByteArray id = bytes.mid(at, 4);
            const qint64 size = sizeAt(at + 4);
            if (id == "LIST" && bytes.mid(at + 8, 4) == "movi") {
                const qint64 moviEnd = std::min(at + 8 + size, riffEnd);
                // "LIST", the size and "movi" take 12 bytes, so the first chunk starts there. Its
                // id is a stream number and a kind: "00dc" is read as "dc".
                for (qint64 chunk = at + 12; chunk + 8 <= moviEnd;) {
                    const QByteArray kind = bytes.mid(chunk + 2, 2);
                    const quint32 chunkSize = sizeAt(chunk + 4);
                    if (kind == "db" || kind == "dc") {
                        ++chunks.video;
                        if (chunkSize == 0) ++chunks.emptyVideo;
                    } else if (kind == "wb") {
                        ++chunks.sound;
                    }
                    chunk += 8 + chunkSize + chunkSize % 2;
                }
            } else if (id == "idx1" && riff == 0) {
                chunks.index = true;
            }
            // Chunks start at even offsets: one of 5 bytes moves on by 8 + 5 + 1 = 14.
            at += 8 + size + size % 2;
        }
        riff = riffEnd + (riffEnd - riff) % 2;
    }
    return chunks;
}

QByteArray referencePattern(const QString &pattern, int width, int height) {
    const QString source = QStringLiteral("%1=size=%2x%3").arg(pattern).arg(width).arg(height);
    return run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", "-"});
}

std::vector<Packet> videoPackets(const QString &path) {
    std::vector<Packet> packets;
    const QByteArray listed =
        run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "packet=pts,size,flags", "-of", "csv=p=0", path});
    for (const QByteArray &line : listed.split('\n')) {
        // A line such as "0,5120,K__" becomes time 0, 5120 bytes, key frame. The empty piece after
        // the last line break has one field and is passed over.
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 3)
            packets.push_back({fields[0].toInt(), fields[1].toInt(), fields[2].startsWith('K')});
    }
    return packets;
}

} // namespace media_probe
