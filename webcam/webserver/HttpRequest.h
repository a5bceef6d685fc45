// What the web server reads out of one request: its method, WAP flag, normalised path, the
// host name it was sent to and its Basic credentials. Works on the raw text, one character per
// byte; no sockets.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace webserver {

struct HttpRequest {
    QString method; // the first line up to its first blank
    bool isGet = false;
    bool wap = false;                // a line is exactly "Accept: text/vnd.wap.wml"
    QString path;                    // decoded from UTF-8 and normalised, without the leading "/"
    std::optional<QString> hostName; // the Host line's name without its port
    std::optional<QString> basicCredentials; // the Base64 text after "Authorization: Basic "
};

// Reads a request as the server judges it. The path is taken only from GET requests.
HttpRequest parseHttpRequest(const QString &raw, const QString &defaultPage);

// The path of a GET request: the request target less its first character, cut at the first
// blank, read as UTF-8 (the one name every decision about it and the file opened share), with
// "//", "#" and doubled backslashes tidied and the default page put in for folders and the
// empty path.
QString requestPath(const QString &raw, const QString &defaultPage);

// True once the header block has ended (a blank line, CR LF or bare LF): a request that
// arrives in pieces is judged only when it is whole.
bool isCompleteRequest(const QByteArray &received);

// Where the header block ends (after its blank line), looking from searchFrom on; -1 while it
// has not ended.
qsizetype headerBlockEnd(const QByteArray &received, qsizetype searchFrom = 0);

} // namespace webserver
