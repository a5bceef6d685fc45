// The per-user rights files of the secured area: "<user>.usr" in the rights folder, fields of
// the scrambled user name, the scrambled password and pairs of a scrambled right name and
// "1" or "0". Only read, never written; nothing is unscrambled: the values a request carries
// are scrambled the same way and compared.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace webserver {

using Scrambler = std::function<QString(const QString &)>;

// True when the user's file exists, names this user and password, and grants the video-spy
// right. A user name that could leave the rights folder reads no file.
bool rightsFileGrantsVideoSpy(const QString &rightsFolder, const QString &userName,
                              const QString &password, const Scrambler &scramble);

// The fields of a file as sequential text input reads them: a field ends at a comma or a line
// end, leading blanks are skipped, a field in double quotes is taken without them.
QStringList sequentialFields(const QString &content);

} // namespace webserver
