// The announcement that tells a live directory of webcams where this webcam can be reached:
// one HTTP GET of "/live/webcam.asp" with the description, the publisher and the webcam's own
// address as query values. The directory's host is the user's WWW/Directory ("host" or
// "host:port"); with none named, nothing is announced.
#pragma once

#include <QByteArray>
#include <QString>

namespace webcam {

struct LiveDirectoryAnnouncement {
    QString directory; // "host" or "host:port"
    QString description;
    QString publisher;
    QString localIp;
    int port = 0;

    // "http://" + LocalIp + ":" + port + "/".
    QString ownAddress() const;
    // The request's URL; empty when the directory names no host (or more than a host and a
    // port, which could lead the request elsewhere).
    QString url() const;
};

// Letters, digits and "-._~" stay; every other byte of the UTF-8 text becomes "%XX".
QByteArray PercentEncodeQueryValue(const QString &value);

bool IsDirectoryHost(const QString &directory);

} // namespace webcam
