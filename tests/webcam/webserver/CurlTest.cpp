// End to end with a real HTTP client: curl against the control served by a host in the test.
#include "webcam/webserver/WebServer.h"

#include "tests/webcam/webserver/WebServerFixture.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace webserver;
using namespace webserver_tests;

namespace {

struct CurlResult {
    QByteArray body;
    QByteArray summary; // what -w printed
};

// Runs curl while this thread keeps serving; the summary is written after the body.
CurlResult curl(const QStringList &arguments) {
    // Separates the two things curl writes to one stream. The last occurrence is taken below, so a
    // body holding the same text would not be cut short.
    const QByteArray marker = "\n--curl-summary--\n";
    QProcess process;
    // The summary reads as status, content type and number of redirects, for example "200
    // image/jpeg 0". An answer without a content type leaves two spaces in a row, as in "404  0".
    process.start("curl", QStringList{"--silent", "--show-error", "--max-time", "20", "--write-out",
                                      QString::fromLatin1(marker) +
                                          "%{http_code} %{content_type} %{num_redirects}"} +
                              arguments);
    // The server lives in this thread, so a blocking waitForFinished would keep it from answering
    // curl. The 30 seconds outlast curl's own limit of 20, so curl normally gives up first and
    // reports why.
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    const QByteArray output = process.readAllStandardOutput();
    const qsizetype markerAt = output.lastIndexOf(marker);
    // A curl that could not start or was cut off prints no marker; the failure then shows its
    // error output.
    EXPECT_GE(markerAt, 0) << process.readAllStandardError().data();
    return {output.left(markerAt), output.mid(markerAt + marker.size())};
}

struct Host {
    WebServer server;
    Host() {
        server.setPath(fixtureFolder("www"));
        server.setDefaultPage("index.htm");
        // Port 0 lets the system pick a free port, so url() has to ask the server which one it
        // got.
        server.setPort(0);
    }
    QString url(const QString &path) const {
        return QString("http://127.0.0.1:%1%2").arg(server.Port()).arg(path);
    }
};

} // namespace

TEST(Curl, DownloadsFilesByteForByte) {
    Host host;
    const CurlResult photo = curl({host.url("/photo.jpg")});
    EXPECT_EQ(photo.summary, "200 image/jpeg 0");
    EXPECT_EQ(photo.body, testing_support::readFile(fixtureFolder("www") + "photo.jpg"));
    const CurlResult page = curl({host.url("/")});
    EXPECT_EQ(page.summary, "200 text/html 0");
    EXPECT_TRUE(page.body.contains("remote=127.0.0.1"));
    EXPECT_EQ(curl({host.url("/missing.htm")}).summary, "404  0");
}

TEST(Curl, FollowsTheRedirectForMissingFiles) {
    Host host;
    // The target is a file this same host serves, so the test needs no second server.
    host.server.setError404URL(host.url("/plain.txt"));
    const CurlResult result = curl({"--location", host.url("/missing.htm")});
    // The final 1 shows that the text came by way of a redirect and not as a direct answer to the
    // missing name.
    EXPECT_EQ(result.summary, "200 text/plain 1");
    EXPECT_EQ(result.body, "plain text file\n");
}

TEST(Curl, LogsInToTheSecuredPrefix) {
    Host host;
    host.server.setSecurePath("secure");
    host.server.setSecureTitle("Camera Room");
    host.server.setSecureUsername("admin");
    host.server.setSecurePassword("s3cret");
    // The same page is asked for without a login, with a wrong password and with the right one, so
    // the only difference between refusal and success is what curl sends.
    EXPECT_EQ(curl({host.url("/secure/page.htm")}).summary, "401 text/html 0");
    EXPECT_EQ(curl({"--user", "admin:wrong", host.url("/secure/page.htm")}).summary,
              "401 text/html 0");
    const CurlResult allowed = curl({"--user", "admin:s3cret", host.url("/secure/page.htm")});
    EXPECT_EQ(allowed.summary, "200 text/html 0");
    EXPECT_EQ(allowed.body, "<p>secured page</p>\r\n");
}

TEST(Curl, TheHostAnswersCommandPaths) {
    Host host;
    // The handler answers during the signal, using the socket number it was handed to reach the
    // right client. It refers to the local host, whose server is also the sender, so the
    // connection ends with it.
    QObject::connect(
        &host.server, &WebServer::Execute,
        [&](int16_t socket, const QString &, const QString &, const QString &parameter, bool) {
            host.server.ExternalSend(socket, host.server.SendHTML("live " + parameter, "Live"));
        });
    const CurlResult result = curl({host.url("/cam/zvh_execute$WEB+cam")});
    EXPECT_EQ(result.summary, "200 text/html 0");
    // The "+" of the request has become a space by the time the parameter reaches the handler.
    EXPECT_TRUE(result.body.contains("<p><b>live WEB cam</b></p>"));
}

TEST(Curl, OtherMethodsThanGetAreAnsweredAtOnce) {
    Host host;
    // With these options curl sends HEAD, POST and OPTIONS in turn.
    for (const QStringList &method : {QStringList{"--head"}, QStringList{"--data", "x=1"},
                                      QStringList{"--request", "OPTIONS"}}) {
        SCOPED_TRACE(method.join(' ').toStdString());
        EXPECT_EQ(curl(method + QStringList{host.url("/plain.txt")}).summary, "501  0");
    }
}
