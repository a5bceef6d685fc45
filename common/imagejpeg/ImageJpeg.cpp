#include "common/imagejpeg/ImageJpeg.h"

#include "common/dibsection/cDIBSection.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace imagejpeg {

QString WorkFileName(const QString &fileName) {
    const QFileInfo target(fileName);
    // Hidden, and named by the process, so two programs writing one folder never share it.
    return target.path() + QStringLiteral("/.") + target.fileName() +
           QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
}

bool WriteJpegInPlace(const cDIBSection &section, const QString &fileName, int quality,
                      JpegFailureReport report) {
    const QString work = WorkFileName(fileName);
    bool written = SaveDibToJpeg(section, work, quality, report);
    // rename() replaces the old file in one step; readers see the old picture or the new one.
    if (written)
        written = std::rename(QFile::encodeName(work).constData(),
                              QFile::encodeName(fileName).constData()) == 0;
    if (!written) QFile::remove(work);
    return written;
}

bool SaveImageAsJpeg(PictureBox &picture, const QString &fileName, int quality,
                     JpegFailureReport report) {
    cDIBSection section;
    section.ClearUp();
    section.CreateFromPicture(picture.Image());
    const bool written = WriteJpegInPlace(section, fileName, quality, report);
    if (!written && report == JpegFailureReport::MessageBox)
        ui::MsgBox(QStringLiteral("Error writing ") + fileName + QStringLiteral("JPEG File."),
                   ui::vbCritical);
    return written;
}

} // namespace imagejpeg
