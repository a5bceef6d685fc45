// Where requests go: built-in pages, command paths and their arguments, the secured prefix,
// credentials and rights files, the filter. Decisions over bytes, no sockets.
#include "webcam/webserver/RequestRouter.h"
#include "webcam/webserver/EncodeString.h"
#include "webcam/webserver/ResponseBuilder.h"

#include "tests/webcam/webserver/WebServerFixture.h"

#include <gtest/gtest.h>

using namespace webserver;
using Action = RouteDecision::Action;
using webserver_tests::fixtureFolder;

namespace {

// A router with the settings and response builder it works on. Members are initialised in the
// order they are declared, so both must stay above router, which is given them. Tests change
// settings after construction and expect the next route call to follow the change, so the router
// has to see this very object and not a copy taken at the start.
struct Router {
    ResponseBuilder responses;
    RouteSettings settings;
    RequestRouter router{settings, responses,
                         [](const QString &text) { return EncodeString(2, text); }};

    // This body runs after router has been built, so the folders and the default page reach it
    // through the shared objects as well.
    Router() {
        responses.setRootFolder(fixtureFolder("www"));
        settings.defaultPage = "index.htm";
        settings.rightsFolder = fixtureFolder("rights");
    }

    // Routes one raw request as if it came from 198.51.100.9. The callable stands for the server's
    // own address, which is expected as serverName when the request has no Host line.
    RouteDecision route(const QByteArray &raw, int connectionCount = 1) const {
        return router.route(raw, RequestOrigin{"198.51.100.9", connectionCount,
                                               [] { return QString("192.0.2.7"); }});
    }
};

// Puts a request together with a fixed Host line. Extra headers must bring their own \r\n, because
// what is added after them is just the empty line that ends the block.
QByteArray get(const QByteArray &target, const QByteArray &headers = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: cam.example:8080\r\n" + headers + "\r\n";
}

// Gives a whole header line with its line end, ready to be passed to get as headers.
QByteArray basic(const QByteArray &userColonPassword) {
    return "Authorization: Basic " + userColonPassword.toBase64() + "\r\n";
}

// Takes what follows the first empty line, so the response must have one; an empty line inside the
// body does no harm.
QByteArray bodyOf(const QByteArray &response) {
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

} // namespace

TEST(RequestRouter, OtherMethodsThanGetAreRefusedWith501) {
    Router r;
    struct Row {
        QByteArray raw;
        QByteArray named; // what the page says was not served
    };
    // Method names count in their letter case, so get is refused like POST. The name comes from
    // the client and is put into a page, hence the row with tags, which must come back escaped. An
    // empty request has an empty name and is still answered.
    const Row rows[] = {
        {"POST / HTTP/1.1\r\n\r\n", "POST is not served here"},
        {"get / HTTP/1.1\r\n\r\n", "get is not served here"},
        {"OPTIONS * HTTP/1.1\r\n\r\n", "OPTIONS is not served here"},
        {"<b>x</b> / HTTP/1.1\r\n\r\n", "&lt;b&gt;x&lt;/b&gt; is not served here"},
        {"", " is not served here"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.raw.data());
        const auto decision = r.route(row.raw);
        EXPECT_EQ(decision.action, Action::Reply);
        EXPECT_FALSE(decision.isGet);
        EXPECT_TRUE(decision.reply.startsWith("HTTP/1.1 501 Not Implemented\r\n"));
        EXPECT_TRUE(decision.reply.contains("\r\nAllow: GET\r\n"));
        EXPECT_TRUE(bodyOf(decision.reply).contains(row.named)) << decision.reply.data();
    }
    // HEAD is answered with the header block alone.
    const auto head = r.route("HEAD /plain.txt HTTP/1.1\r\n\r\n");
    // The reply has to stop right after the empty line. A body here would be taken by a client for
    // the start of something else, since an answer to HEAD has none.
    EXPECT_TRUE(head.reply.startsWith("HTTP/1.1 501 Not Implemented\r\n"));
    EXPECT_TRUE(head.reply.endsWith("\r\n\r\n"));
    EXPECT_EQ(bodyOf(head.reply), "");
}

TEST(RequestRouter, BuiltinPagesInAnyLetterCase) {
    Router r;
    struct Row {
        QByteArray target;
        QByteArray headers;
        QByteArray expected;
        QByteArray contentType;
    };
    // The time page is asked for in three ways. Without an Accept line and with a list of types it
    // comes as HTML; with the exact WAP line it comes as WML, where the text follows the p tag
    // directly instead of a p and a b tag.
    const Row rows[] = {
        {"/zvh_time$", "", "Local Server Time is: ", "text/html"},
        {"/ZVH_Time$", "", "Local Server Time is: ", "text/html"},
        {"/zvh_time$", "Accept: text/vnd.wap.wml\r\n",
         "<p>Local Server Time is: ", "text/vnd.wap.wml"},
        {"/zvh_time$", "Accept: text/vnd.wap.wml, text/html\r\n",
         "<p><b>Local Server Time is: ", "text/html"},
        {"/zvh_date$", "", "Local Server Date is: ", "text/html"},
        {"/zvh_myip$", "", "Your IP Address is: 198.51.100.9\r\n\r\n", "text/html"},
        {"/zvh_currentconnections$", "", "Current Connections: 4", "text/html"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target.data());
        // The 4 is the connection count handed in with the origin, and the last row expects to
        // read it back in the page.
        const auto decision = r.route(get(row.target, row.headers), 4);
        ASSERT_EQ(decision.action, Action::Reply);
        EXPECT_TRUE(decision.reply.contains("Content-Type: " + row.contentType + "\r\n"));
        EXPECT_TRUE(bodyOf(decision.reply).contains(row.expected));
    }
    const auto wap = r.route(get("/zvh_time$", "Accept: text/vnd.wap.wml\r\n"));
    // The closing quote matters: the router gives its own short title, and the longer default
    // title of the WML frame would not match.
    EXPECT_TRUE(wap.reply.contains("title=\"Morvanel\""));
}

TEST(RequestRouter, CommandKeywordsRaiseTheirEventsWithReferenceAndParameter) {
    Router r;
    struct Row {
        QByteArray target;
        Action action;
        QString reference;
        QString parameter;
    };
    // The reference is what stands before the keyword, without the leading slash; the parameter is
    // what follows it, with + read as a blank and %21 as an exclamation mark. When two keywords
    // are in one path, as in the last row, zvh_execute$ is taken and the other stays as plain text
    // in its parameter. The $ keeps zvh_exec$ from matching inside zvh_execute$.
    const Row rows[] = {
        {"/zvh_execute$webcam", Action::Execute, "", "webcam"},
        {"/cams/zvh_execute$thumb", Action::Execute, "cams/", "thumb"},
        {"/zvh_execute$a+b%21", Action::Execute, "", "a b!"},
        {"/zvh_execute$", Action::Execute, "", ""},
        {"/x/zvh_exec$p1", Action::ExecuteV2, "x/", "p1"},
        {"/zvh_videospy$cam2", Action::VideoSpy, "", "cam2"},
        {"/zvh_execute$a/zvh_exec$b", Action::Execute, "", "a/zvh_exec$b"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target.data());
        const auto decision = r.route(get(row.target));
        EXPECT_EQ(decision.action, row.action);
        EXPECT_EQ(decision.reference, row.reference);
        EXPECT_EQ(decision.parameter, row.parameter);
        EXPECT_FALSE(decision.secure);
        EXPECT_TRUE(decision.isGet);
        // The server name is compared for the two other events; for Execute this test says nothing
        // about it.
        if (row.action != Action::Execute) {
            EXPECT_EQ(decision.serverName, "cam.example");
        }
    }
    // The keywords count only as written: in capitals the path is a file.
    const auto capitals = r.route(get("/ZVH_EXECUTE$webcam"));
    // No such file is in the web root, so falling through to the file lookup shows as a 404. The
    // built-in pages differ here, as they are found in any letter case.
    EXPECT_EQ(capitals.action, Action::Reply);
    EXPECT_TRUE(capitals.reply.startsWith("HTTP/1.1 404 Not Found"));
    // Without a Host line the server is named by its own address.
    EXPECT_EQ(r.route("GET /zvh_exec$x HTTP/1.1\r\n\r\n").serverName, "192.0.2.7");
}

TEST(RequestRouter, FilterTakesEveryPlainRequest) {
    Router r;
    // Set after the router was built, so this also relies on the settings being read for each
    // request.
    r.settings.filterAll = true;
    const auto filtered = r.route(get("/plain.txt"));
    EXPECT_EQ(filtered.action, Action::Filter);
    EXPECT_EQ(filtered.path, "plain.txt");
    EXPECT_EQ(filtered.serverName, "cam.example");
    // Commands and built-in pages are decided ahead of the filter and keep their own actions even
    // when it is on.
    EXPECT_EQ(r.route(get("/zvh_execute$webcam")).action, Action::Execute);
    EXPECT_EQ(r.route(get("/zvh_myip$")).action, Action::Reply);
}

// The comparison has to work on the resolved path and without regard to letter case. Compared as
// sent, /sub/../secure/page.htm would begin with sub and miss the prefix. The prefix itself may be
// configured with a leading slash, a leading backslash or neither.
TEST(RequestRouter, SecuredPrefixMatchesEverySpellingOfThePath) {
    for (const QString &prefix : {QString("secure"), QString("/secure"), QString("\\secure")}) {
        Router r;
        r.settings.securePath = prefix;
        const QByteArray targets[] = {
            "/secure/page.htm",  "/./secure/page.htm", "//secure//page.htm",
            "/secure\\page.htm", "/SECURE/page.htm",   "/sub/../secure/page.htm",
            "/secure/"};
        for (const auto &target : targets) {
            SCOPED_TRACE((prefix + " " + QString::fromLatin1(target)).toStdString());
            const auto decision = r.route(get(target));
            EXPECT_TRUE(decision.secure);
            // No credentials are sent, so the challenge must come before any file is looked up; a
            // 404 here would mean that the order had changed.
            EXPECT_TRUE(decision.reply.startsWith("HTTP/1.1 401 Unauthorized"));
        }
        EXPECT_FALSE(r.route(get("/plain.txt")).secure);
        EXPECT_FALSE(r.route(get("/sub/index.htm")).secure);
    }
}

TEST(RequestRouter, ConfiguredUserReachesEverySecuredPath) {
    Router r;
    r.settings.securePath = "secure";
    r.settings.secureUsername = "admin";
    r.settings.securePassword = "s3cret";
    const auto page = r.route(get("/secure/page.htm", basic("admin:s3cret")));
    EXPECT_TRUE(page.reply.startsWith("HTTP/1.1 200 OK")) << page.reply.constData();
    EXPECT_TRUE(page.reply.endsWith("<p>secured page</p>\r\n"));

    const auto command = r.route(get("/secure/cams/zvh_execute$webcam", basic("admin:s3cret")));
    EXPECT_EQ(command.action, Action::Execute);
    EXPECT_TRUE(command.secure);
    // Below the secured prefix the reference comes without its trailing slash: secure/cams here,
    // but cams/ for the same kind of path outside it.
    EXPECT_EQ(command.reference, "secure/cams");
    EXPECT_EQ(command.parameter, "webcam");

    const auto spy = r.route(get("/secure/zvh_videospy$cam", basic("admin:s3cret")));
    EXPECT_EQ(spy.action, Action::VideoSpy);
    // The video-spy event hands on the user name and password that were accepted, in plain text
    // after decoding.
    EXPECT_EQ(spy.username, "admin");
    EXPECT_EQ(spy.password, "s3cret");

    // With a valid login the filter takes the page instead of the file lookup, and the decision
    // still says that the path is secured.
    r.settings.filterAll = true;
    const auto filtered = r.route(get("/secure/page.htm", basic("admin:s3cret")));
    EXPECT_EQ(filtered.action, Action::Filter);
    EXPECT_TRUE(filtered.secure);

    // Both fields are compared in their letter case. The split is at the first colon, so
    // admin:s3cret: has the password s3cret: with the colon in it and fails; a text without a
    // colon fails too.
    for (const QByteArray &wrong :
         {QByteArray("admin:S3CRET"), QByteArray("Admin:s3cret"), QByteArray("admin"),
          QByteArray("admin:s3cret:"), QByteArray("")}) {
        SCOPED_TRACE(wrong.data());
        EXPECT_TRUE(
            r.route(get("/secure/page.htm", basic(wrong))).reply.startsWith("HTTP/1.1 401"));
    }
}

TEST(RequestRouter, EmptyConfiguredCredentialsLogNobodyIn) {
    Router r;
    r.settings.securePath = "secure";
    // A plain comparison would let some of these in: a lone colon gives two empty fields, equal to
    // an empty user and password, and admin: equals the user admin with no password set. Each must
    // end in a 401, so an empty configured field has to count as no login at all.
    const QByteArray attempts[] = {"Authorization: Basic \r\n", basic(":"), basic("admin:")};
    for (const QString &user : {QString(), QString("admin")}) {
        r.settings.secureUsername = user;
        r.settings.securePassword = QString();
        for (const auto &attempt : attempts) {
            SCOPED_TRACE((user + " / " + QString::fromLatin1(attempt)).toStdString());
            EXPECT_TRUE(r.route(get("/secure/page.htm", attempt)).reply.startsWith("HTTP/1.1 401"));
        }
    }
}

TEST(RequestRouter, RightsFilesOpenOnlyTheVideoSpyPaths) {
    Router r;
    r.settings.securePath = "secure";
    r.settings.secureUsername = "admin";
    r.settings.securePassword = "s3cret";
    struct Row {
        QByteArray credentials;
        bool granted;
    };
    // The rights are read in order until one decides: a 1 grants, a 0 refuses, another value is
    // passed over. User names holding path parts are refused as well; ../rights/alice would lead
    // back into the rights folder if it were simply joined to it.
    const Row rows[] = {
        {"alice:face", true},  // right granted after another right
        {"alice:FACE", false}, // the password must match its field
        {"bob:cab", false},    // the right is there with "0"
        {"carol:bead", false}, // the file names another user
        {"dave:deed", true},   // a value that is neither "1" nor "0" lets the reading go on
        {"eve:jade", false},   // the file ends before any right
        {"nobody:x", false},   // no file
        {"../rights/alice:face", false},
        {"rights/alice:face", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.credentials.data());
        const auto spy = r.route(get("/secure/zvh_videospy$cam1", basic(row.credentials)));
        if (row.granted) {
            EXPECT_EQ(spy.action, Action::VideoSpy);
            EXPECT_TRUE(spy.secure);
            EXPECT_EQ(spy.reference, "secure");
            EXPECT_EQ(spy.parameter, "cam1");
            // The event carries the name and password just as the client sent them, which for
            // these users come from the rights file and not from the settings.
            EXPECT_EQ(spy.username + ":" + spy.password, QString::fromLatin1(row.credentials));
        } else {
            EXPECT_TRUE(spy.reply.startsWith("HTTP/1.1 401"));
        }
        // Other secured paths stay closed to rights-file users, also when the path names both.
        EXPECT_TRUE(r.route(get("/secure/page.htm", basic(row.credentials)))
                        .reply.startsWith("HTTP/1.1 401"));
        // The path holds the video-spy keyword that rights-file users may use, but the execute
        // keyword comes first and would win. If the mere presence of zvh_videospy$ opened the
        // path, such a user could run a command. The check rules out Execute and leaves open how
        // the request is refused.
        const auto both =
            r.route(get("/secure/zvh_execute$x/zvh_videospy$y", basic(row.credentials)));
        EXPECT_NE(both.action, Action::Execute);
    }
    // Outside the prefix the video-spy event carries no credentials.
    const auto open = r.route(get("/zvh_videospy$cam1", basic("alice:face")));
    EXPECT_EQ(open.action, Action::VideoSpy);
    EXPECT_TRUE(open.username.isEmpty());
    EXPECT_TRUE(open.password.isEmpty());
}
