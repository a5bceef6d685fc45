/*
 * Turns status codes, page names and texts into complete HTTP answers as bytes. A file answer goes
 * from openBelowRoot, which refuses unfit names, to LoadFile or fileAnswer; these read the file
 * whole or hand out a first piece with a stream for the remainder. The header builders leave the
 * blank line to their callers, so further header lines can be added before it. Error pages,
 * refusals and host pages share one HTML frame. The clock feeds both the Date line and the time
 * tags, and the resolved root and the Date line are cached in mutable members, so one builder must
 * not be used from two threads at once.
 */
#include "webcam/webserver/ResponseBuilder.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

namespace webserver {

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");
const QString DefaultTitle = QStringLiteral("Morvanel Web Server Engine");
const QString MakerSite = QStringLiteral("https://www.morvanel.example/");
// Filled in last, around a text whose own placeholders are already replaced.
const QString SmallPrint =
    QStringLiteral("<p style=\"margin-top: 0; margin-bottom: 0\"><font size=\"1\" "
                   "face=\"Arial\">%1</font></p>");
constexpr int ErrOutOfMemory = 7;
constexpr int ErrDeviceIo = 57;
// The largest file an answer is built from whole: a host's answers are held in memory.
constexpr qint64 LargestWholeFileBytes = 64 * 1024 * 1024;
// Pages up to this size have their tags filled in whole, so their answer can tell its length.
constexpr qint64 LargestWholeTemplateBytes = 1024 * 1024;

const QString &versionText() {
    static const QString version = QStringLiteral("%1.%2.%3")
                                       .arg(MORVANEL_VERSION_MAJOR)
                                       .arg(MORVANEL_VERSION_MINOR)
                                       .arg(MORVANEL_VERSION_REVISION);
    return version;
}

// Texts of the request are one character per byte and go back out the same way; a text with
// characters beyond that (a host's translated caption) goes out as UTF-8.
QByteArray textBytes(const QString &text) {
    // One wide character switches the whole text: "é" alone is the single byte E9, but next to "€"
    // it becomes two bytes, because the entire string then goes out as UTF-8.
    for (QChar c : text)
        if (c.unicode() > 0xFF) return text.toUtf8();
    return text.toLatin1();
}

QString reasonPhrase(int responseCode) {
    switch (responseCode) {
    case 200:
        return QStringLiteral("OK");
    case 201:
        return QStringLiteral("Created");
    case 204:
        return QStringLiteral("No Content");
    case 301:
        return QStringLiteral("Moved Permanently");
    case 302:
        return QStringLiteral("Found");
    case 303:
        return QStringLiteral("See Other");
    case 304:
        return QStringLiteral("Not Modified");
    case 307:
        return QStringLiteral("Temporary Redirect");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 431:
        return QStringLiteral("Request Header Fields Too Large");
    case 405:
        return QStringLiteral("Method Not Allowed");
    case 408:
        return QStringLiteral("Request Timeout");
    case 500:
        return QStringLiteral("Internal Server Error");
    case 501:
        return QStringLiteral("Not Implemented");
    case 503:
        return QStringLiteral("Service Unavailable");
    default:
        // An unlisted code gets an empty phrase; the status line then ends in the space after the
        // number, which HTTP allows.
        return QString();
    }
}

// Compares whole segments after unifying the slashes: "a\..\b" is caught, while "a..b" is an
// ordinary name and passes.
bool holdsParentSegment(const QString &page) {
    QString slashed = page;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return slashed.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Decides whether tags are filled in, and with that whether the length of the body is known before
// the page has been expanded.
bool isTemplatePage(const QString &page) {
    const QString lower = page.toLower();
    return lower.endsWith(QStringLiteral("htm")) || lower.endsWith(QStringLiteral("html"));
}

// The fifteen lines of the page frame; the message line and the credit line vary.
QByteArray framedPage(const QString &title, const QString &messageLine, const QString &creditLine) {
    const QStringList lines = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<p><b><font size=\"6\">%1</font></b></p>").arg(title),
        QStringLiteral("<hr>"),
        QStringLiteral("<p>&nbsp;</p>"),
        messageLine,
        QStringLiteral("<p>&nbsp;</p>"),
        QStringLiteral("<hr>"),
        creditLine,
        SmallPrint.arg(QStringLiteral("Morvanel Web Server Version ") + versionText()),
        QStringLiteral("<p style=\"margin-top: 0; margin-bottom: 0\">&nbsp;</p>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return textBytes(lines.join(QStringLiteral("\r\n")));
}

// Every answer built whole says how long its body is, so that a client can tell a complete
// answer from one cut short by a failing connection; the connection still ends after it.
QByteArray withContentLength(QByteArray response) {
    const qsizetype blankLineAt = response.indexOf("\r\n\r\n");
    // Without a blank line there is no telling where the body starts, so the bytes go back
    // unchanged.
    if (blankLineAt < 0) return response;
    const qsizetype bodyBytes = response.size() - (blankLineAt + 4);
    // Inserting 2 bytes in, behind the line end of the last header, keeps the blank line after the
    // new one. In "A: b", CR LF CR LF, "hello" the mark is found at 4 and the size is 13: the body
    // has 13 - 8 = 5 bytes and the line goes in at 6.
    response.insert(blankLineAt + 2, "Content-Length: " + QByteArray::number(bodyBytes) + CrLf);
    return response;
}

QByteArray lengthLine(qint64 bodyBytes) {
    return "Content-Length: " + QByteArray::number(bodyBytes) + CrLf;
}

bool isRefusedName(const QString &page) {
    // A NUL would end the name early in the system's calls: such a name names no file.
    return holdsParentSegment(page) || page.contains(QLatin1Char(':')) || page.contains(QChar(0));
}

} // namespace

QString escapedHtml(const QString &text) {
    // The ampersand is escaped in this step, so the apostrophe must follow it; the other way
    // round, the "&" of "&#39;" would be escaped again.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return escaped;
}

// Gives the builder a working clock from the start. It is called without a check wherever a time
// is needed, so setClock must be given a callable function: an empty one throws when called.
ResponseBuilder::ResponseBuilder()
    : now_([] { return QDateTime::currentDateTimeUtc(); }) {}

QByteArray ResponseBuilder::statusLine(int responseCode) const {
    static const QByteArray ok = "HTTP/1.1 200 OK" + CrLf;
    if (responseCode == 200) return ok;
    return "HTTP/1.1 " + QByteArray::number(responseCode) + ' ' +
           textBytes(reasonPhrase(responseCode)) + CrLf;
}

// The cached text holds the Date and the Server line together and is rebuilt when the clock's
// second differs from the stored one, in either direction. The C locale keeps day and month names
// English, as HTTP requires, whatever the machine's language.
QByteArray ResponseBuilder::commonLines() const {
    static const QByteArray serverLine =
        "Server: Morvanel Webserver G2 /" + versionText().toLatin1() + CrLf;
    const QDateTime utc = now_().toUTC();
    // Every answer of one second carries the same Date line: it is formatted once.
    if (utc.toSecsSinceEpoch() != dateLineSecond_) {
        dateLineSecond_ = utc.toSecsSinceEpoch();
        dateLine_ =
            "Date: " +
            QLocale::c().toString(utc, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
            " GMT" + CrLf + serverLine;
    }
    return dateLine_;
}

QByteArray ResponseBuilder::challengeLine() const {
    return "WWW-Authenticate: BASIC realm=\"" + textBytes(secureTitle_) + '"' + CrLf;
}

// Returns the block without its closing blank line: the caller adds any further lines and then one
// CrLf. A 401 gains the challenge here, so no caller has to remember it.
QByteArray ResponseBuilder::BuildHeader(int responseCode) const {
    QByteArray header = statusLine(responseCode) + commonLines() + "Connection: close" + CrLf;
    if (responseCode == 401) header += challengeLine();
    return header;
}

QByteArray ResponseBuilder::BuildHeaderContentType(int responseCode,
                                                   const QString &contentType) const {
    // For a 303 the second argument is the target address, not a content type, and goes out as
    // Location.
    if (responseCode == 303)
        return statusLine(303) + commonLines() + "Location: " + textBytes(contentType) + CrLf +
               "Connection: close" + CrLf;
    QByteArray header = statusLine(responseCode) + commonLines() +
                        "Content-Type: " + textBytes(contentType) + CrLf + "Connection: close" +
                        CrLf;
    if (responseCode == 401) header += challengeLine();
    return header;
}

QString ResponseBuilder::contentTypeOf(const QString &page) {
    static const std::array<std::pair<QString, QString>, 6> mimeTable = {{
        {QStringLiteral(".htm"), QStringLiteral("text/html")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral(".txt"), QStringLiteral("text/plain")},
        {QStringLiteral(".wml"), QStringLiteral("text/vnd.wap.wml")},
        {QStringLiteral(".gif"), QStringLiteral("image/gif")},
        {QStringLiteral(".jpg"), QStringLiteral("image/jpeg")},
    }};
    // Every ending is four characters long, which is why "html" stands without its dot:
    // "index.html" ends in "html", not in ".htm". A name that matches nothing yields an empty
    // text, and fileHeader then sends no Content-Type.
    for (const auto &[ending, type] : mimeTable)
        if (page.endsWith(ending, Qt::CaseSensitive)) return type;
    return QString();
}

QByteArray ResponseBuilder::LoadFile(const QString &page, const QString &remoteIp) const {
    const std::unique_ptr<ServedFile> file = openBelowRoot(page);
    if (!file) return withContentLength(missingFileResponse(page));
    // Tested before any memory is taken for the contents; a file of exactly the limit is still
    // read.
    if (file->size() > LargestWholeFileBytes)
        return withContentLength(
            errorPage(500, QStringLiteral("Internal Error"),
                      QStringLiteral("%1: File too large to be sent whole").arg(ErrOutOfMemory)));
    // The size limit does not guarantee that the memory is there, so a failed allocation also
    // becomes a 500 page instead of leaving this method as an exception.
    try {
        return wholeFileAnswer(page, *file, remoteIp);
    } catch (const std::bad_alloc &) {
        return withContentLength(
            errorPage(500, QStringLiteral("Internal Error"),
                      QStringLiteral("%1: Out of memory").arg(ErrOutOfMemory)));
    }
}

std::unique_ptr<ServedFile> ResponseBuilder::openBelowRoot(const QString &page) const {
    // Refused before the name is joined to the root or reaches the file system.
    if (isRefusedName(page)) return nullptr;
    QString relative = page;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ServedFile::open(realRootFolder(), relative);
}

Answer ResponseBuilder::fileAnswer(const QString &page, std::unique_ptr<ServedFile> file,
                                   const QString &remoteIp, AnswerMemory memory) const {
    if (!file) return {withContentLength(missingFileResponse(page)), nullptr};
    const bool isTemplate = isTemplatePage(page);
    const qsizetype pieceBytes = answerPieceBytes(memory);
    // Expanding a page whole is worth a larger limit, since its length can then be told. With
    // plenty of memory a 300 KiB ".html" is below 1 MiB and is read whole, while a 300 KiB ".jpg"
    // exceeds 256 KiB and is streamed: 256 KiB now, 44 KiB later. When memory is scarce the limit
    // is 8 KiB for both.
    const qint64 largestWholeBytes =
        isTemplate && memory == AnswerMemory::Plenty ? LargestWholeTemplateBytes : pieceBytes;
    if (file->size() <= largestWholeBytes) return {wholeFileAnswer(page, *file, remoteIp), nullptr};
    // A page too large to fill in whole tells no length: the end of the connection ends it.
    Answer answer{fileHeader(page), nullptr};
    // Only an untagged file is sent byte for byte, so only there does the file size equal the body
    // length.
    if (!isTemplate) answer.bytes += lengthLine(file->size());
    answer.bytes += CrLf;
    // Taken before the file moves into the stream; afterwards the pointer here is null.
    const qint64 bodyBytes = file->size();
    auto rest = std::make_shared<ResponseStream>(
        std::move(file), bodyBytes,
        isTemplate ? std::optional<TemplateExpander>(templateTags(remoteIp)) : std::nullopt);
    // The first piece is read before anything is sent, so a read error can still replace the
    // entire answer with a 500 page. Once the 200 header is out, that is no longer possible.
    const QByteArray first = rest->nextPiece(pieceBytes);
    if (rest->failed())
        return {
            withContentLength(errorPage(500, QStringLiteral("Internal Error"),
                                        QStringLiteral("%1: Device I/O error").arg(ErrDeviceIo))),
            nullptr};
    answer.bytes += first;
    // A page's first piece has its tags filled in, so its size says nothing about how much of the
    // file is left. The stream is therefore kept, and an empty piece from it marks the end.
    if (bodyBytes > first.size() || isTemplate) answer.rest = std::move(rest);
    return answer;
}

QByteArray ResponseBuilder::fileHeader(const QString &page) const {
    const QString contentType = contentTypeOf(page);
    return contentType.isEmpty() ? BuildHeader(200) : BuildHeaderContentType(200, contentType);
}

QByteArray ResponseBuilder::wholeFileAnswer(const QString &page, ServedFile &file,
                                            const QString &remoteIp) const {
    const auto size = static_cast<qsizetype>(file.size());
    if (!isTemplatePage(page)) {
        // Read straight in behind the header: the file is copied once, not twice.
        QByteArray answer = fileHeader(page) + lengthLine(size) + CrLf;
        // Room for header and contents at once, so that reading does not have to move the header
        // to a larger block.
        answer.reserve(answer.size() + size);
        if (file.readInto(answer, size)) return answer;
    } else {
        QByteArray body;
        body.reserve(size);
        if (file.readInto(body, size)) {
            TemplateExpander tags = templateTags(remoteIp);
            body = tags.expand(body) + tags.finish();
            // Measured after the tags are filled in, because their values are rarely as long as
            // the tags themselves.
            return fileHeader(page) + lengthLine(body.size()) + CrLf + body;
        }
    }
    // Both branches arrive here when reading fails. The partly filled buffer is dropped and a
    // fresh 500 page carries the file's own failure text.
    return withContentLength(
        errorPage(500, QStringLiteral("Internal Error"),
                  QStringLiteral("%1: %2").arg(ErrDeviceIo).arg(file.failure())));
}

QString ResponseBuilder::realRootFolder() const {
    // Looked up once per root: a root that does not exist yet is looked up again next time.
    if (realRoot_.isEmpty() && !rootFolder_.isEmpty()) {
        char resolved[PATH_MAX];
        // Resolves symbolic links and relative parts into one absolute path. On failure the cache
        // stays empty, which makes the next call try again; on success the path is kept until
        // setRootFolder clears it.
        if (::realpath(QFile::encodeName(rootFolder_).constData(), resolved))
            realRoot_ = QFile::decodeName(resolved);
    }
    // The file system's root is no web root: it would serve every file of the machine.
    return realRoot_ == QStringLiteral("/") ? QString() : realRoot_;
}

QByteArray ResponseBuilder::missingFileResponse(const QString &page) const {
    // The redirect has no body, just the blank line that ends its header; LoadFile and fileAnswer
    // then add a Content-Length of 0.
    if (!error404Url_.isEmpty()) return BuildHeaderContentType(303, error404Url_) + CrLf;
    return errorPage(404, QStringLiteral("Error 404 - File not found"),
                     page + QStringLiteral(" cannot be opened"));
}

// Escapes title and message itself, so callers pass plain text such as a requested page name;
// escaping beforehand would show entities to the reader. Each of the extraLines must end in CR LF,
// since the blank line follows directly.
QByteArray ResponseBuilder::errorPage(int responseCode, const QString &title,
                                      const QString &message, const QByteArray &extraLines) const {
    const QString messageLine =
        QStringLiteral("<p><b><center>%1</center></b></p>").arg(escapedHtml(message));
    const QString credit = SmallPrint.arg(
        QStringLiteral("Morvanel capture suite &ndash; <a href=\"%1\">%1</a>").arg(MakerSite));
    return BuildHeader(responseCode) + extraLines + CrLf +
           framedPage(escapedHtml(title), messageLine, credit);
}

QByteArray ResponseBuilder::SendHTML(const QString &content, const QString &title) const {
    return withContentLength(BuildHeaderContentType(200, QStringLiteral("text/html")) + CrLf +
                             htmlFrame(content, title));
}

// Unlike errorPage this escapes nothing, because content may be markup. The title goes in
// unescaped too, with the default one standing in for an empty text.
QByteArray ResponseBuilder::htmlFrame(const QString &content, const QString &title) const {
    return framedPage(title.isEmpty() ? DefaultTitle : title,
                      QStringLiteral("<p><b>%1</b></p>").arg(content),
                      SmallPrint.arg(QStringLiteral("Served by the Morvanel capture suite &ndash; "
                                                    "<a href=\"%1\">%1</a>")
                                         .arg(MakerSite)));
}

QByteArray ResponseBuilder::UnauthorizedReply() const {
    // Code 401 makes the header builder add the challenge line, on which a browser asks for a name
    // and password.
    return withContentLength(
        BuildHeaderContentType(401, QStringLiteral("text/html")) + CrLf +
        htmlFrame(QStringLiteral("You do not have permission to view this directory or page "
                                 "using the credentials you supplied."),
                  QStringLiteral("You are not authorized to view this page")));
}

QByteArray ResponseBuilder::NotImplementedReply(const QString &method) const {
    const QByteArray page = withContentLength(
        errorPage(501, QStringLiteral("Error 501 - Not Implemented"),
                  method + QStringLiteral(" is not served here, only GET"), "Allow: GET" + CrLf));
    // The answer to HEAD is the header block GET would have had, without the body.
    return method == QStringLiteral("HEAD") ? page.left(page.indexOf("\r\n\r\n") + 4) : page;
}

QByteArray ResponseBuilder::TooLargeReply(qsizetype largestBytes) const {
    return withContentLength(
        errorPage(431, QStringLiteral("Error 431 - Request too large"),
                  QStringLiteral("A request may be at most %1 bytes long").arg(largestBytes)));
}

// Content and title are inserted unescaped, as in SendHTML. The line end after the last tag
// belongs to the body and is counted in its length.
QByteArray ResponseBuilder::SendWML(const QString &content, const QString &title) const {
    const QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\"?>"),
        QStringLiteral("<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
                       "\"http://www.wapforum.org/DTD/wml_1.1.xml\">"),
        QStringLiteral("<!-- Hello World in WML -->"),
        QStringLiteral("<wml>"),
        QStringLiteral("<card id=\"SWML\" title=\"%1\">")
            .arg(title.isEmpty() ? DefaultTitle : title),
        QStringLiteral("<p>%1</p>").arg(content),
        QStringLiteral("</card>"),
        QStringLiteral("</wml>"),
    };
    return withContentLength(
        BuildHeaderContentType(200, QStringLiteral("text/vnd.wap.wml")) + CrLf +
        textBytes(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

QString ResponseBuilder::timeText() const {
    return now_().toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

QString ResponseBuilder::dateText() const {
    // Case matters in the pattern: "MM" is the month, "mm" would be the minutes.
    return now_().toLocalTime().toString(QStringLiteral("MM-dd-yyyy"));
}

// The values are fixed when the expander is made, so a page streamed over several minutes shows
// the time its answer began in every tag.
TemplateExpander ResponseBuilder::templateTags(const QString &remoteIp) const {
    const ListenerAddress address = listenerAddress_ ? listenerAddress_() : ListenerAddress{};
    QString ipTag = address.localIp;
    // Port 80 is what a browser assumes for http, so it is left out: "host" on 8080 gives
    // "host:8080/", on 80 just "host/".
    if (address.port != 80) ipTag += QStringLiteral(":%1").arg(address.port);
    return TemplateExpander({
        {QByteArrayLiteral("<%ip%>"), textBytes(ipTag + QLatin1Char('/'))},
        {QByteArrayLiteral("<%time$%>"), timeText().toLatin1()},
        {QByteArrayLiteral("<%date$%>"), dateText().toLatin1()},
        {QByteArrayLiteral("<%remoteip%>"), textBytes(remoteIp)},
    });
}

} // namespace webserver
