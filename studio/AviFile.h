// The information list the studio appends to a finished movie: a RIFF "LIST" chunk of form
// "INFO" with the user's six texts and the fixed name entry, added at the end of the AVI file
// with the file's RIFF size enlarged to match.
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

// Appends the list to the movie. Refuses, changing nothing, a file that is missing, is not a
// single-RIFF AVI file (so the list would not be part of the movie) or would pass the 4 GiB
// a RIFF size can count; false then. A write that fails halfway is undone.
bool WriteAviInfo(const QString &fileName, const QString &copyright, const QString &artist,
                  const QString &subject, const QString &product, const QString &source,
                  const QString &comments);
