// Reading requests: the path and its normalisation, the WAP flag, the host name, credentials
// and when a request that arrives in pieces is whole.
#include "webcam/webserver/HttpRequest.h"

#include <gtest/gtest.h>

using namespace webserver;

// The target is what stands between the first two blanks. Its first character goes before doubled
// slashes and backslashes are folded: //sub//a.htm becomes /sub//a.htm and then /sub/a.htm,
// whereas folding first would give sub/a.htm. The default page fills in when nothing is left, when
// the path ends in a slash, and when no second blank closes the target.
TEST(RequestPath, NormalisesTheTargetAndPutsInTheDefaultPage) {
    struct Row {
        QString request;
        QString path;
    };
    const QString defaultPage = "index.htm";
    // A # becomes a blank, while a query stays part of the path, so whoever looks up a file by
    // this path gets ?x=1 with it.
    const Row rows[] = {
        {"GET / HTTP/1.1\r\n\r\n", "index.htm"},
        {"GET  HTTP/1.1\r\n\r\n", "index.htm"},
        {"GET /plain.txt HTTP/1.1\r\n\r\n", "plain.txt"},
        {"GET /sub/ HTTP/1.1\r\n\r\n", "sub/index.htm"},
        {"GET //sub//a.htm HTTP/1.1\r\n\r\n", "/sub/a.htm"},
        {"GET /a.htm#frag HTTP/1.1\r\n\r\n", "a.htm frag"},
        {"GET /a\\\\b.htm HTTP/1.1\r\n\r\n", "a\\b.htm"},
        {"GET /a.htm?x=1 HTTP/1.1\r\n\r\n", "a.htm?x=1"},
        {"GET xplain.txt HTTP/1.1\r\n\r\n",
         "plain.txt"},                   // the first character goes, whatever it is
        {"GET /plain.txt", "index.htm"}, // no blank after the target
        {"GET /", "index.htm"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request.toStdString());
        EXPECT_EQ(requestPath(row.request, defaultPage), row.path);
    }
}

TEST(HttpRequest, ReadsMethodWapFlagHostAndCredentials) {
    const auto request =
        parseHttpRequest("GET /x HTTP/1.1\r\nHost: cam.example:8080\r\nAccept: text/vnd.wap.wml\r\n"
                         "Authorization: Basic YTpi\r\n\r\n",
                         "index.htm");
    EXPECT_TRUE(request.isGet);
    EXPECT_TRUE(request.wap);
    EXPECT_EQ(request.path, "x");
    // The port 8080 is cut off here, and the credentials below are expected just as they stand in
    // the line, not decoded.
    EXPECT_EQ(request.hostName, std::optional<QString>("cam.example"));
    EXPECT_EQ(request.basicCredentials, std::optional<QString>("YTpi"));

    const auto post = parseHttpRequest("POST /x HTTP/1.1\r\n\r\n", "index.htm");
    EXPECT_FALSE(post.isGet);
    // The target /x is not taken over for a POST, so callers must look at isGet before they use
    // the path.
    EXPECT_TRUE(post.path.isEmpty());
}

TEST(HttpRequest, WapOnlyForTheExactAcceptLine) {
    struct Row {
        QString request;
        bool wap;
    };
    // The line has to match to its end and in its letter case: a second type after a comma, a
    // small a in accept, or a missing line end each leave the flag off.
    const Row rows[] = {
        {"GET / HTTP/1.1\r\nAccept: text/vnd.wap.wml\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nAccept: text/vnd.wap.wml, text/html\r\n\r\n", false},
        {"GET / HTTP/1.1\r\naccept: text/vnd.wap.wml\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nAccept: text/vnd.wap.wml", false}, // not a finished line
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request.toStdString());
        EXPECT_EQ(parseHttpRequest(row.request, "index.htm").wap, row.wap);
    }
}

TEST(HttpRequest, HostNameLosesItsPortAndBlanks) {
    struct Row {
        QString request;
        std::optional<QString> host;
    };
    // A Host line cut short before its line end gives a name that is present but empty, while a
    // request with no Host line gives nullopt. The two cases must stay apart.
    const Row rows[] = {
        {"GET / HTTP/1.1\r\nHost: cam.example\r\nUser-Agent: curl/7.88\r\n\r\n", "cam.example"},
        {"GET / HTTP/1.1\r\nHost: cam.example:81\r\n\r\n", "cam.example"},
        {"GET / HTTP/1.1\r\nHost:   10.0.0.5 \r\n\r\n", "10.0.0.5"},
        {"GET / HTTP/1.1\r\nHost: dangling", QString()},
        {"GET / HTTP/1.1\r\n\r\n", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request.toStdString());
        EXPECT_EQ(parseHttpRequest(row.request, "index.htm").hostName, row.host);
    }
}

TEST(HttpRequest, WholeOnceTheHeaderBlockEnds) {
    // One line end after a header is not enough; an empty line must follow. Bare \n\n counts as
    // well as \r\n\r\n.
    EXPECT_FALSE(isCompleteRequest("GET / HTTP/1.1\r\nHost: a\r\n"));
    EXPECT_FALSE(isCompleteRequest("GET / HTTP/1.1\r\n"));
    EXPECT_TRUE(isCompleteRequest("GET / HTTP/1.1\r\nHost: a\r\n\r\n"));
    EXPECT_TRUE(isCompleteRequest("GET / HTTP/1.0\n\n"));
}
