/*
 * Builds the web address that announces a webcam to a directory, without sending it. The url
 * method first puts the directory through IsDirectoryHost and gives an empty string if that
 * refuses it. Otherwise it joins the percent-encoded fields, the last being the complete result of
 * ownAddress.
 */
#include "webcam/LiveDirectoryAnnouncement.h"

#include <QRegularExpression>

namespace webcam {

QByteArray PercentEncodeQueryValue(const QString &value) {
    static const char hexDigits[] = "0123456789ABCDEF";
    QByteArray encoded;
    for (const char c : value.toUtf8()) {
        // Where char is signed, a byte such as 0xC3 would be negative and the shift below would
        // index before the table. As unsigned it gives digits 12 and 3, so "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~';
        if (kept) {
            encoded += char(byte);
        } else {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

bool IsDirectoryHost(const QString &directory) {
    // A host name, an IPv4 address or a bracketed IPv6 address, then at most a port.
    static const QRegularExpression hostAndPort(QStringLiteral(
        R"(^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::[0-9]{1,5})?$)"));
    // The pattern is anchored at both ends, so "host:8080" matches, while an empty text,
    // "host/path" and "user@host" do not.
    return hostAndPort.match(directory).hasMatch();
}

QString LiveDirectoryAnnouncement::ownAddress() const {
    return QStringLiteral("http://") + localIp + QLatin1Char(':') + QString::number(port) +
           QLatin1Char('/');
}

QString LiveDirectoryAnnouncement::url() const {
    if (!IsDirectoryHost(directory)) return QString();
    return QStringLiteral("http://") + directory + QStringLiteral("/live/webcam.asp?description=") +
           QString::fromLatin1(PercentEncodeQueryValue(description)) +
           QStringLiteral("&publisher=") + QString::fromLatin1(PercentEncodeQueryValue(publisher)) +
           QStringLiteral("&ip=") + QString::fromLatin1(PercentEncodeQueryValue(ownAddress()));
}

} // namespace webcam
