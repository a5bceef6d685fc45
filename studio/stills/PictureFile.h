// Picture files the studio opens into its windows: BMP, JPEG and the other kinds Qt reads,
// told apart by their bytes. A BMP file is decoded only when cDib finds that the sizes its
// headers state fit the file (the old OS/2 header never does): Qt's reader would fill the rows
// a cut-short file lacks from whatever memory held.
#pragma once

#include <QImage>
#include <QString>

namespace studio {

struct PictureFile {
    QImage picture;  // null when the file was refused or could not be read
    QString failure; // why, in a few words, to follow the file's name
};

PictureFile ReadPictureFile(const QString &fileName);

} // namespace studio
