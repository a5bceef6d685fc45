// The update list file of an application ("<name>.auf"), as the update window reads it: its
// header line, its VERSION line, the default download text and installer address, and the
// language entries after them; and the installer addresses it names, taken apart into host,
// port and path. Nothing here touches the network: the list is outside input, so every
// address is checked before anything is asked of a server.
#pragma once

#include "platform/com/ControlExport.h"

#include <QString>
#include <QStringList>
#include <optional>

class MORVANEL_CONTROL_EXPORT AutoUpdateFile {
public:
    // Lines split at carriage return and line feed; a bare line feed separates nothing.
    explicit AutoUpdateFile(const QString &text);

    QString line(qsizetype index) const {
        return index < lines_.size() ? lines_[index] : QString();
    }
    qsizetype lineCount() const { return lines_.size(); }

    // Line 0 names the application, in any letter case.
    bool isListOf(const QString &applicationName) const;
    // Line 1 starts with exactly "VERSION" before its first "=".
    bool hasVersionKey() const;
    // The number after line 1's "=" (its leading decimal number, "." as the point).
    double newestVersion() const;

    // The first line from line 1 on whose first four characters are code, if any.
    std::optional<qsizetype> languageEntry(const QString &code) const;

    // A language as entries name it: its first four characters, or it padded with blanks.
    static QString languageCode(const QString &language);

private:
    QStringList lines_;
};

// Where an installer address points: "[http://]host[:port]/path".
struct InstallerAddress {
    QString host;
    int port = 80;
    QString path; // after the first "/", without it
};

// Every "http://" removed, then host, port and path; nothing for an address that holds a
// control character or a blank, names another scheme, has no "/" or an unusable port.
MORVANEL_CONTROL_EXPORT std::optional<InstallerAddress> parseInstallerAddress(QString url);
