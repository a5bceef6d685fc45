// What the web server does with one whole request: answer a built-in page, demand or check
// credentials below the secured prefix, hand a command path or a filtered request to the host
// as an event, or serve a file. A function of the request bytes and the server's settings;
// the control acts on the decision (WebServer.h), the fuzzer and the tables call it directly.
#pragma once

#include "webcam/webserver/ResponseStream.h"
#include "webcam/webserver/RightsFile.h"
#include "webcam/webserver/ServedFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace webserver {

class ResponseBuilder;

// The control's settings that decide where a request goes.
struct RouteSettings {
    QString defaultPage;
    QString securePath;
    QString secureUsername;
    QString securePassword;
    QString rightsFolder; // ends in "/" once set
    bool filterAll = false;
};

// The connection the request came in on.
struct RequestOrigin {
    QString remoteIp;
    int connectionCount = 0;
    std::function<QString()> localIp; // asked only when a request has no Host line
    AnswerMemory answerMemory = AnswerMemory::Plenty;
};

struct RouteDecision {
    enum class Action { NoReply, Reply, Execute, ExecuteV2, VideoSpy, Filter };
    Action action = Action::NoReply;
    bool isGet = false;
    QByteArray reply;                     // Reply: the answer, or its first piece
    std::shared_ptr<ResponseStream> rest; // Reply: the rest of a file too large for one piece
    QString path;                         // the decoded, normalised path (Filter's FileRequested)
    QString serverName;                   // ExecuteV2, VideoSpy, Filter
    QString reference;                    // command events: the path before the keyword
    QString parameter;                    // command events: the decoded path after the keyword
    QString username;                     // VideoSpy below the secured prefix
    QString password;
    bool secure = false;
};

class RequestRouter {
public:
    RequestRouter(const RouteSettings &settings, const ResponseBuilder &responses,
                  Scrambler scramble);

    RouteDecision route(const QByteArray &raw, const RequestOrigin &origin) const;

    // Below the secured prefix: whether the path's canonical spelling begins with it.
    bool isSecured(const QString &path) const;

private:
    struct Credentials {
        QString username;
        QString password;
    };
    enum class Grant { None, ConfiguredUser, VideoSpyOnly };

    bool answerBuiltinPage(const QString &path, bool wap, const RequestOrigin &origin,
                           RouteDecision &decision) const;
    // A command when the path holds one of the keywords (each behind keywordPrefix), otherwise
    // the file or the filter.
    void routeCommandOrFile(RouteDecision &decision, const QString &keywordPrefix,
                            const RequestOrigin &origin, std::unique_ptr<ServedFile> &file) const;
    void routeSecured(RouteDecision &decision, const std::optional<QString> &basicCredentials,
                      const RequestOrigin &origin, std::unique_ptr<ServedFile> &file) const;
    Grant grantOf(const Credentials &credentials, const QString &path) const;
    bool raiseCommand(RouteDecision &decision, const QString &keyword,
                      RouteDecision::Action action) const;
    void serveOrFilter(RouteDecision &decision, const RequestOrigin &origin,
                       std::unique_ptr<ServedFile> &file) const;

    const RouteSettings &settings_;
    const ResponseBuilder &responses_;
    Scrambler scramble_;
};

} // namespace webserver
