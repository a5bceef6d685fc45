/*
 * Runs the command line tools as child processes and waits for each, so the tests can compare
 * pictures with what independent programs make of them. The other helpers that need a tool go
 * through run and judge it by its exit code; patternImage computes its picture itself. Files are
 * handed over by path, and raw pixels and PPM data come back on standard output.
 */
#include "tests/common/imagetools/ImageTools.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace image_tools {

ToolResult run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolResult result;
    // A tool that cannot start or takes over 60 seconds leaves the default result, exit code -1
    // and no text, so callers see it as a failure.
    if (!process.waitForFinished(60000)) return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

void makeTestBmp(const QString &path, int width, int height, const QString &pixelFormat) {
    const ToolResult made = run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                           QString("testsrc=size=%1x%2").arg(width).arg(height),
                                           "-frames:v", "1", "-pix_fmt", pixelFormat, path});
    // ASSERT leaves just this helper; the calling test is marked failed but runs on.
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
}

QImage decodeWithFfmpeg(const QString &path) {
    // The raw output carries no header, so the size has to be probed first.
    const QStringList size = probeStream(path).split(' ');
    if (size.size() != 3) return QImage();
    const int width = size[1].toInt();
    const int height = size[2].toInt();
    const ToolResult decoded =
        run("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // A short output would be read past its end below; a 4 by 2 picture must give exactly 24
    // bytes.
    if (decoded.exitCode != 0 || decoded.output.size() != qsizetype(width) * height * 3)
        return QImage();
    QImage image(width, height, QImage::Format_RGB888);
    // Copied row by row because QImage pads rows to four bytes: a row 3 pixels wide holds 9 bytes
    // but takes 12.
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), decoded.output.constData() + qsizetype(y) * width * 3,
               size_t(width) * 3);
    return image;
}

QString probeStream(const QString &path) {
    const ToolResult probed =
        run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height", "-of", "csv=p=0", path});
    if (probed.exitCode != 0) return QString();
    return QString::fromUtf8(probed.output).trimmed().replace(',', ' ');
}

QByteArray cjpegReference(const QImage &picture, int quality, const QString &folder) {
    const QString ppm = folder + "/reference.ppm";
    const QString jpg = folder + "/reference.jpg";
    // Both reference files are overwritten at each call, so the folder must not hold others of
    // these names.
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM"));
    const ToolResult encoded =
        run("cjpeg", {"-baseline", "-dct", quality >= 96 ? "int" : "fast", "-quality",
                      QString::number(quality), "-outfile", jpg, ppm});
    EXPECT_EQ(encoded.exitCode, 0) << encoded.errors.toStdString();
    return djpeg(jpg);
}

QByteArray djpeg(const QString &path) {
    const ToolResult decoded = run("djpeg", {"-pnm", path});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.errors.toStdString();
    return decoded.output;
}

QImage patternImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255,
                                (x * 113 + y * 3 + 50) & 255));
    return image;
}

} // namespace image_tools
