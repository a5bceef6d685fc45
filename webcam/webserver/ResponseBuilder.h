// Every response the web server builds, as bytes ready to send: header blocks, files below the
// web root with their content types and page templates, the redirect and error pages for
// files it cannot serve, the refusals of requests it does not serve, and the HTML and WML page
// frames. Answers carry the length of their body where it is known before it is sent; the
// header blocks a host builds its own answers from do not. Builds text and reads files below
// the root; touches no socket.
#pragma once

#include "webcam/webserver/ResponseStream.h"
#include "webcam/webserver/ServedFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace webserver {

// Where the server listens, for the "<%ip%>" tag of templates.
struct ListenerAddress {
    QString localIp;
    int port = 0;
};

// An answer ready to send: its first bytes, and the rest of its file when it did not fit.
struct Answer {
    QByteArray bytes;
    std::shared_ptr<ResponseStream> rest;
};

class ResponseBuilder {
public:
    ResponseBuilder();

    // The web root, ending in "/" once set. Until it names a folder other than the file
    // system's root, no file is served.
    void setRootFolder(const QString &folder) {
        rootFolder_ = folder;
        realRoot_.clear();
    }
    const QString &rootFolder() const { return rootFolder_; }
    void setSecureTitle(const QString &realm) { secureTitle_ = realm; }
    const QString &secureTitle() const { return secureTitle_; }
    void setError404Url(const QString &url) { error404Url_ = url; }
    const QString &error404Url() const { return error404Url_; }
    void setListenerAddress(std::function<ListenerAddress()> address) {
        listenerAddress_ = std::move(address);
    }
    // The clock that dates headers (in GMT) and fills the time and date tags (in local time).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    QByteArray BuildHeader(int responseCode) const;
    QByteArray BuildHeaderContentType(int responseCode, const QString &contentType) const;
    // The whole answer for a file, for a host to send; a file too large to hold gets the 500
    // page. Never throws.
    QByteArray LoadFile(const QString &page, const QString &remoteIp = {}) const;
    // The file a page name stands for, when it is a regular file below the root; null when
    // the name is refused (a ".." segment, a ":") or names nothing servable.
    std::unique_ptr<ServedFile> openBelowRoot(const QString &page) const;
    // The server's own answer for a page whose file was opened (or not) by openBelowRoot: the
    // first piece, and the rest to be read as the client takes it. Where memory is scarce only
    // a file that fits a small piece is read whole, and a page with tags larger than that
    // tells no length.
    Answer fileAnswer(const QString &page, std::unique_ptr<ServedFile> file,
                      const QString &remoteIp, AnswerMemory memory = AnswerMemory::Plenty) const;
    // Content and Title go in as they are: hosts put markup there. Texts that come from a
    // request must be escaped by whoever passes them (escapedHtml).
    QByteArray SendHTML(const QString &content, const QString &title) const;
    QByteArray SendWML(const QString &content, const QString &title) const;
    // The 401 page with the realm challenge.
    QByteArray UnauthorizedReply() const;
    // The 501 answer to a method other than GET; a HEAD request gets its header block alone.
    QByteArray NotImplementedReply(const QString &method) const;
    // The 431 answer to a request whose header block is larger than largestBytes.
    QByteArray TooLargeReply(qsizetype largestBytes) const;

    QString timeText() const; // hh:mm:ss, 24-hour, local
    QString dateText() const; // mm-dd-yyyy, local

    // The content type served for a page name, by its last four characters; "" for none.
    static QString contentTypeOf(const QString &page);

private:
    QByteArray statusLine(int responseCode) const;
    QByteArray commonLines() const;
    QByteArray challengeLine() const;
    QByteArray fileHeader(const QString &page) const;
    QByteArray wholeFileAnswer(const QString &page, ServedFile &file,
                               const QString &remoteIp) const;
    QString realRootFolder() const;
    QByteArray missingFileResponse(const QString &page) const;
    QByteArray errorPage(int responseCode, const QString &title, const QString &message,
                         const QByteArray &extraLines = {}) const;
    QByteArray htmlFrame(const QString &content, const QString &title) const;
    TemplateExpander templateTags(const QString &remoteIp) const;

    QString rootFolder_;
    QString secureTitle_;
    QString error404Url_;
    std::function<ListenerAddress()> listenerAddress_;
    std::function<QDateTime()> now_;
    mutable QString realRoot_;
    mutable qint64 dateLineSecond_ = -1;
    mutable QByteArray dateLine_;
};

// Text made safe to stand in HTML or WML: & < > " and ' as entities.
QString escapedHtml(const QString &text);

} // namespace webserver
