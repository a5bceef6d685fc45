#include "webcam/webserver/RequestRouter.h"

#include "webcam/webserver/Base64Decode.h"
#include "webcam/webserver/CanonicalPath.h"
#include "webcam/webserver/HttpRequest.h"
#include "webcam/webserver/ResponseBuilder.h"
#include "webcam/webserver/UrlDecode.h"

namespace webserver {

namespace {

using Action = RouteDecision::Action;

const QString ExecuteKeyword = QStringLiteral("zvh_execute$");
const QString ExecKeyword = QStringLiteral("zvh_exec$");
const QString VideoSpyKeyword = QStringLiteral("zvh_videospy$");
const QString Slash = QStringLiteral("/");

bool holdsKeyword(const QString &path) {
    return path.contains(ExecuteKeyword) || path.contains(ExecKeyword) ||
           path.contains(VideoSpyKeyword);
}

bool namesServer(Action action) {
    return action == Action::ExecuteV2 || action == Action::VideoSpy || action == Action::Filter;
}

} // namespace

RequestRouter::RequestRouter(const RouteSettings &settings, const ResponseBuilder &responses,
                             Scrambler scramble)
    : settings_(settings)
    , responses_(responses)
    , scramble_(std::move(scramble)) {}

RouteDecision RequestRouter::route(const QByteArray &raw, const RequestOrigin &origin) const {
    RouteDecision decision;
    const HttpRequest request = parseHttpRequest(QString::fromLatin1(raw), settings_.defaultPage);
    decision.isGet = request.isGet;
    if (!request.isGet) {
        decision.action = Action::Reply;
        decision.reply = responses_.NotImplementedReply(request.method);
        return decision;
    }
    decision.path = request.path;
    if (answerBuiltinPage(request.path, request.wap, origin, decision)) return decision;
    // The file is opened before anything is decided, and the secured prefix is judged on the
    // real path of what was opened as well, so a link into the secured folder is secured too.
    std::unique_ptr<ServedFile> file =
        holdsKeyword(request.path) ? nullptr : responses_.openBelowRoot(request.path);
    decision.secure = isSecured(request.path) || (file && isSecured(file->pathBelowRoot()));
    if (decision.secure)
        routeSecured(decision, request.basicCredentials, origin, file);
    else
        routeCommandOrFile(decision, QString(), origin, file);
    if (namesServer(decision.action))
        decision.serverName =
            request.hostName ? *request.hostName : (origin.localIp ? origin.localIp() : QString());
    return decision;
}

bool RequestRouter::isSecured(const QString &path) const {
    if (settings_.securePath.isEmpty()) return false;
    // The prefix is spelled like the paths it guards, so "/private" and "private" are one.
    return canonicalRequestPath(path).startsWith(canonicalRequestPath(settings_.securePath),
                                                 Qt::CaseInsensitive);
}

bool RequestRouter::answerBuiltinPage(const QString &path, bool wap, const RequestOrigin &origin,
                                      RouteDecision &decision) const {
    const QString name = path.toLower();
    QByteArray reply;
    if (name == QStringLiteral("zvh_time$")) {
        const QString content = QStringLiteral("Local Server Time is: ") + responses_.timeText();
        reply = wap ? responses_.SendWML(content, QStringLiteral("Morvanel"))
                    : responses_.SendHTML(content, {});
    } else if (name == QStringLiteral("zvh_date$")) {
        reply = responses_.SendHTML(
            QStringLiteral("Local Server Date is: ") + responses_.dateText(), {});
    } else if (name == QStringLiteral("zvh_myip$")) {
        reply = responses_.SendHTML(QStringLiteral("Your IP Address is: ") +
                                        escapedHtml(origin.remoteIp) + QStringLiteral("\r\n\r\n"),
                                    {});
    } else if (name == QStringLiteral("zvh_currentconnections$")) {
        reply = responses_.SendHTML(
            QStringLiteral("Current Connections: ") + QString::number(origin.connectionCount), {});
    } else {
        return false;
    }
    decision.action = Action::Reply;
    decision.reply = reply;
    return true;
}

void RequestRouter::routeCommandOrFile(RouteDecision &decision, const QString &keywordPrefix,
                                       const RequestOrigin &origin,
                                       std::unique_ptr<ServedFile> &file) const {
    if (raiseCommand(decision, keywordPrefix + ExecuteKeyword, Action::Execute) ||
        raiseCommand(decision, keywordPrefix + ExecKeyword, Action::ExecuteV2) ||
        raiseCommand(decision, keywordPrefix + VideoSpyKeyword, Action::VideoSpy))
        return;
    serveOrFilter(decision, origin, file);
}

void RequestRouter::routeSecured(RouteDecision &decision,
                                 const std::optional<QString> &basicCredentials,
                                 const RequestOrigin &origin,
                                 std::unique_ptr<ServedFile> &file) const {
    if (!basicCredentials) {
        decision.action = Action::Reply;
        decision.reply = responses_.UnauthorizedReply();
        return;
    }
    const QString decoded = Base64Decode(*basicCredentials);
    const qsizetype colonAt = decoded.indexOf(QLatin1Char(':'));
    const Credentials credentials =
        colonAt < 0 ? Credentials{QString(), decoded}
                    : Credentials{decoded.left(colonAt), decoded.mid(colonAt + 1)};
    switch (grantOf(credentials, decision.path)) {
    case Grant::None:
        decision.action = Action::Reply;
        decision.reply = responses_.UnauthorizedReply();
        return;
    case Grant::VideoSpyOnly:
        // A rights file opens the video-spy paths and nothing else, whatever else the path holds.
        raiseCommand(decision, Slash + VideoSpyKeyword, Action::VideoSpy);
        break;
    case Grant::ConfiguredUser:
        routeCommandOrFile(decision, Slash, origin, file);
        break;
    }
    if (decision.action == Action::VideoSpy) {
        decision.username = credentials.username;
        decision.password = credentials.password;
    }
}

RequestRouter::Grant RequestRouter::grantOf(const Credentials &credentials,
                                            const QString &path) const {
    // An unset user name or password is no account: an empty "Authorization: Basic" must not
    // log anybody in.
    const bool configuredUser = !settings_.secureUsername.isEmpty() &&
                                !settings_.securePassword.isEmpty() &&
                                credentials.username == settings_.secureUsername &&
                                credentials.password == settings_.securePassword;
    if (configuredUser) return Grant::ConfiguredUser;
    if (path.contains(Slash + VideoSpyKeyword) &&
        rightsFileGrantsVideoSpy(settings_.rightsFolder, credentials.username, credentials.password,
                                 scramble_))
        return Grant::VideoSpyOnly;
    return Grant::None;
}

bool RequestRouter::raiseCommand(RouteDecision &decision, const QString &keyword,
                                 Action action) const {
    const qsizetype keywordAt = decision.path.indexOf(keyword);
    if (keywordAt < 0) return false;
    decision.action = action;
    decision.reference = decision.path.left(keywordAt);
    decision.parameter = UrlDecode(decision.path.mid(keywordAt + keyword.size()));
    return true;
}

void RequestRouter::serveOrFilter(RouteDecision &decision, const RequestOrigin &origin,
                                  std::unique_ptr<ServedFile> &file) const {
    if (settings_.filterAll) {
        decision.action = Action::Filter;
        return;
    }
    // Below the secured prefix a path may hold a keyword without its "/" and still be a file.
    if (!file) file = responses_.openBelowRoot(decision.path);
    Answer answer =
        responses_.fileAnswer(decision.path, std::move(file), origin.remoteIp, origin.answerMemory);
    decision.action = Action::Reply;
    decision.reply = std::move(answer.bytes);
    decision.rest = std::move(answer.rest);
}

} // namespace webserver
