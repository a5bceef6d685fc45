// Every response the web server builds, as bytes ready to send: header blocks, files below the
// web root with their content types and page templates, the redirect and error pages for
// files it cannot serve, and the HTML and WML page frames. Whole answers carry the length of
// their body; the header blocks a host builds its own answers from do not. Builds text only;
// reads files below the root and touches no socket.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace webserver {

// Where the server listens, for the "<%ip%>" tag of templates.
struct ListenerAddress {
    QString localIp;
    int port = 0;
};

class ResponseBuilder {
public:
    ResponseBuilder();

    // The web root, ending in "/" once set; "" serves from the current folder.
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
    QByteArray LoadFile(const QString &page, const QString &remoteIp = {}) const;
    // Content and Title go in as they are: hosts put markup there. Texts that come from a
    // request must be escaped by whoever passes them (escapedHtml).
    QByteArray SendHTML(const QString &content, const QString &title) const;
    QByteArray SendWML(const QString &content, const QString &title) const;
    // The 401 page with the realm challenge.
    QByteArray UnauthorizedReply() const;

    QString timeText() const; // hh:mm:ss, 24-hour, local
    QString dateText() const; // mm-dd-yyyy, local

    // The content type served for a page name, by its last four characters; "" for none.
    static QString contentTypeOf(const QString &page);

private:
    QByteArray statusLine(int responseCode) const;
    QByteArray commonLines() const;
    QByteArray challengeLine() const;
    QByteArray fileResponse(const QString &page, const QString &remoteIp) const;
    QString realRootFolder() const;
    QByteArray missingFileResponse(const QString &page) const;
    QByteArray errorPage(int responseCode, const QString &title, const QString &message) const;
    QByteArray htmlFrame(const QString &content, const QString &title) const;
    QByteArray expandTemplateTags(QByteArray response, const QString &remoteIp) const;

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
