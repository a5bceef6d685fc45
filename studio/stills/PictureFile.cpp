#include "studio/stills/PictureFile.h"

#include "common/dib/cDib.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <span>

namespace studio {
namespace {

bool isBitmap(const QByteArray &bytes) {
    return bytes.startsWith("BM");
}

bool headersFitTheFile(const QByteArray &bytes) {
    return cDib().CreateFromFileBytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())));
}

// A run-length bitmap may leave pixels out, and Qt's reader leaves them as memory held them.
// It decodes into a picture of the right size and format when given one, so it is given one
// already set to the first colour of the table, which is what those pixels then show.
QImage clearedPictureFor(QImageReader &reader) {
    QImage picture(reader.size(), reader.imageFormat());
    if (!picture.isNull()) picture.fill(0);
    return picture;
}

} // namespace

PictureFile ReadPictureFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
    // One copy of the bytes, so the checks and the decoder read the same ones even if the file
    // changes meanwhile.
    QByteArray bytes = file.readAll();
    const bool bitmap = isBitmap(bytes);
    if (bitmap && !headersFitTheFile(bytes))
        return {{}, QStringLiteral("its headers do not fit the file")};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage picture = bitmap ? clearedPictureFor(reader) : QImage();
    if (!reader.read(&picture)) return {{}, reader.errorString()};
    return {picture, {}};
}

} // namespace studio
