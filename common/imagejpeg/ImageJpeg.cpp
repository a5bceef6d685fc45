#include "common/imagejpeg/ImageJpeg.h"

#include "common/dibsection/cDIBSection.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace imagejpeg {

QString WorkFileName(const QString &fileName) {
    const QFileInfo target(fileName);
    return target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
}

namespace {

// Writes the JPEG beside fileName, then puts it in place in one step, so readers see the old
// picture or the new one, and a failure keeps the old. The two names are exchanged and the
// old picture dropped after: replacing a file by rename makes the file system write the new
// one out at once, which costs more than encoding it.
bool writeInPlace(const QString &fileName, const std::function<bool(const QString &)> &write) {
    const QString work = WorkFileName(fileName);
    if (!write(work)) {
        QFile::remove(work);
        return false;
    }
    const QByteArray workName = QFile::encodeName(work);
    const QByteArray target = QFile::encodeName(fileName);
    if (::renameat2(AT_FDCWD, workName.constData(), AT_FDCWD, target.constData(),
                    RENAME_EXCHANGE) == 0) {
        ::unlink(workName.constData());
        return true;
    }
    // No picture there yet, or a file system that cannot exchange names.
    if (::rename(workName.constData(), target.constData()) == 0) return true;
    QFile::remove(work);
    return false;
}

} // namespace

bool WriteJpegInPlace(const cDIBSection &section, const QString &fileName, int quality,
                      JpegFailureReport report) {
    return writeInPlace(fileName, [&](const QString &work) {
        return SaveDibToJpeg(section, work, quality, report);
    });
}

bool SaveImageAsJpeg(PictureBox &picture, const QString &fileName, int quality,
                     JpegFailureReport report) {
    // The box's drawing is the frame with its stamps; its 32-bit rows go to the encoder as
    // they are, as a 24-bit copy of them would.
    const bool written = writeInPlace(fileName, [&](const QString &work) {
        return SaveImageToJpeg(picture.Image(), work, quality, report);
    });
    if (!written && report == JpegFailureReport::MessageBox)
        ui::MsgBox(QStringLiteral("Error writing ") + fileName + QStringLiteral("JPEG File."),
                   ui::vbCritical);
    return written;
}

} // namespace imagejpeg
