// The information list the studio appends to a finished movie: a RIFF "LIST" chunk of form
// "INFO" with the user's six texts and the fixed name entry, added at the end of the AVI file
// with the RIFF size at offset 4 enlarged to match. A movie that grew past 1 GiB goes on in
// "AVIX" chunks, where players look for no information: there the list takes the room its
// header keeps free in the first RIFF chunk, or, when that room is too small, goes at the end
// of the last chunk.
#pragma once

#include <QByteArray>
#include <QString>

// The six texts in the order WriteAviInfo takes them.
struct AviInfoTexts {
    QString copyright;
    QString artist;
    QString subject;
    QString product;
    QString source;
    QString comments;
};

// The bytes of the list exactly as they are appended.
QByteArray AviInfoList(const AviInfoTexts &texts);

// Appends the list to the movie. Refuses, changing nothing, a file that is missing, is not an
// AVI file whose RIFF chunks make up the whole file (the list would not be part of the movie)
// or whose RIFF size would pass the 4 GiB it can count; false then. A write that fails halfway
// (a full disk) is undone.
bool WriteAviInfo(const QString &fileName, const QString &copyright, const QString &artist,
                  const QString &subject, const QString &product, const QString &source,
                  const QString &comments);
