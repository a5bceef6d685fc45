#include "webcam/webserver/HttpRequest.h"

#include <QList>
#include <QStringView>

namespace webserver {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool hasWapAcceptLine(const QString &raw) {
    const QString wapAccept = QStringLiteral("Accept: text/vnd.wap.wml");
    const auto lines = QStringView(raw).split(CrLf);
    // The piece after the last CR LF is not a finished line.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == wapAccept) return true;
    return false;
}

QString withoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

std::optional<QString> hostName(const QString &raw) {
    const QString hostTag = QStringLiteral("Host:");
    const qsizetype tagAt = raw.indexOf(hostTag);
    if (tagAt < 0) return std::nullopt;
    const qsizetype valueAt = tagAt + hostTag.size();
    qsizetype end = raw.indexOf(QLatin1Char(':'), valueAt);
    if (end < 0) end = raw.indexOf(CrLf, valueAt);
    if (end < 0) return QString();
    QString value = withoutBlanks(raw.mid(valueAt, end - valueAt));
    // A Host line without a port runs on to the next header's colon: the line end cuts it.
    const qsizetype lineFeedAt = value.indexOf(QLatin1Char('\n'));
    if (lineFeedAt >= 0) value.truncate(lineFeedAt + 1);
    value.remove(QLatin1Char('\n'));
    value.remove(QLatin1Char('\r'));
    return value;
}

std::optional<QString> basicCredentials(const QString &raw) {
    const QString tag = QStringLiteral("Authorization: Basic ");
    const qsizetype tagAt = raw.indexOf(tag);
    if (tagAt < 0) return std::nullopt;
    const qsizetype valueAt = tagAt + tag.size();
    // The line ends where a request that ends its lines with LF alone, which is answered too,
    // ends it: a CR LF ends it at the CR all the same.
    qsizetype end = valueAt;
    while (end < raw.size() && raw[end] != QLatin1Char('\r') && raw[end] != QLatin1Char('\n'))
        ++end;
    return raw.mid(valueAt, end - valueAt);
}

QString trimmedBlanks(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QString firstLine(const QString &raw) {
    qsizetype end = 0;
    while (end < raw.size() && raw[end] != QLatin1Char('\r') && raw[end] != QLatin1Char('\n'))
        ++end;
    return raw.left(end);
}

} // namespace

QString requestPath(const QString &raw, const QString &defaultPage) {
    constexpr qsizetype TargetAfterFirstCharacter =
        5; // past "GET " and the target's first character
    const qsizetype blankAt = raw.indexOf(QLatin1Char(' '), TargetAfterFirstCharacter);
    QString path;
    if (blankAt >= 0)
        path = QString::fromUtf8(
            trimmedBlanks(raw.mid(TargetAfterFirstCharacter, blankAt - TargetAfterFirstCharacter))
                .toLatin1());
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    path.replace(QLatin1Char('#'), QLatin1Char(' '));
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (path.endsWith(QLatin1Char('/'))) path += defaultPage;
    if (path.isEmpty() || path == QStringLiteral("/")) path = defaultPage;
    return path;
}

HttpRequest parseHttpRequest(const QString &raw, const QString &defaultPage) {
    HttpRequest request;
    request.wap = hasWapAcceptLine(raw);
    request.method = firstLine(raw).section(QLatin1Char(' '), 0, 0);
    request.isGet = raw.startsWith(QStringLiteral("GET "));
    if (!request.isGet) return request;
    request.path = requestPath(raw, defaultPage);
    request.hostName = hostName(raw);
    request.basicCredentials = basicCredentials(raw);
    return request;
}

bool isCompleteRequest(const QByteArray &received) {
    return headerBlockEnd(received) >= 0;
}

qsizetype headerBlockEnd(const QByteArray &received, qsizetype searchFrom) {
    const qsizetype crLfEnd = received.indexOf("\r\n\r\n", searchFrom);
    const qsizetype lfEnd = received.indexOf("\n\n", searchFrom);
    if (crLfEnd >= 0 && (lfEnd < 0 || crLfEnd < lfEnd)) return crLfEnd + 4;
    return lfEnd >= 0 ? lfEnd + 2 : -1;
}

} // namespace webserver
