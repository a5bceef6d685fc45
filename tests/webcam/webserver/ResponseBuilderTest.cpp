// Responses as bytes: header blocks, files with their content types and templates, refusals,
// the redirect and error pages and the page frames.
#include "webcam/webserver/ResponseBuilder.h"

#include "tests/webcam/webserver/WebServerFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace webserver;
using webserver_tests::fixtureFolder;

namespace {

// Every field but the year has one digit, so missing zeros show up, as in 09:05:04. Day 7 and
// month 3 differ, so a swapped date shows up too.
const QDateTime FixedLocalTime(QDate(2026, 3, 7), QTime(9, 5, 4));

// A response builder with everything that varies pinned down: the clock, the listener's address
// and the title used in the challenge. Tests can then compare exact text on any machine.
struct Builder {
    ResponseBuilder responses;
    explicit Builder(int port = 8080) {
        responses.setRootFolder(fixtureFolder("www"));
        responses.setSecureTitle("Camera Room");
        responses.setClock([] { return FixedLocalTime; });
        // The port is captured by value because the callable is used long after the constructor's
        // parameter is gone.
        responses.setListenerAddress([port] { return ListenerAddress{"192.0.2.7", port}; });
    }
};

// Keeps the empty line, so the last header still ends in \r\n and a search for a whole line finds
// it wherever it stands in the block.
QByteArray headerOf(const QByteArray &response) {
    return response.left(response.indexOf("\r\n\r\n") + 4);
}

QByteArray bodyOf(const QByteArray &response) {
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// Whole answers say how long their body is.
bool lengthIsTold(const QByteArray &response) {
    // The line ends on both sides make this a match of the whole line: a body of 12 bytes is not
    // satisfied by a length of 120. Without a Content-Length line the result is false.
    return headerOf(response).contains(
        "\r\nContent-Length: " + QByteArray::number(bodyOf(response).size()) + "\r\n");
}

QByteArray statusLineOf(const QByteArray &response) {
    return response.left(response.indexOf("\r\n"));
}

} // namespace

TEST(ResponseHeader, StatusLineDateServerAndConnection) {
    Builder builder;
    const QByteArray header = builder.responses.BuildHeader(200);
    // The expected date goes through toUTC as well, so the test holds in any time zone of the
    // machine, and the C locale keeps the day and month names English.
    const QString gmt = QLocale::c().toString(FixedLocalTime.toUTC(), "ddd, dd MMM yyyy HH:mm:ss");
    // The header stops after the Connection line without the empty line. Whoever builds an answer
    // can still add lines, such as the length, and has to end the block itself.
    EXPECT_EQ(header, "HTTP/1.1 200 OK\r\nDate: " + gmt.toLatin1() +
                          " GMT\r\nServer: Morvanel Webserver G2 /" +
                          QByteArray(QString("%1.%2.%3")
                                         .arg(MORVANEL_VERSION_MAJOR)
                                         .arg(MORVANEL_VERSION_MINOR)
                                         .arg(MORVANEL_VERSION_REVISION)
                                         .toLatin1()) +
                          "\r\nConnection: close\r\n");
    // The text above is made with the same kind of format string as a server might use, so the
    // shape is checked on its own: two digits for the day, a four-digit year and GMT at the end.
    // The multiline option lets the pattern start at any line, and \r stands before the end
    // because lines end in \r\n.
    EXPECT_TRUE(QRegularExpression(
                    R"(^Date: [A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT\r$)",
                    QRegularExpression::MultilineOption)
                    .match(QString::fromLatin1(header))
                    .hasMatch());
}

TEST(ResponseHeader, ReasonPhrasesChallengeAndLocation) {
    Builder builder;
    struct Row {
        int code;
        QByteArray statusLine;
    };
    const Row rows[] = {
        {200, "HTTP/1.1 200 OK"},
        {303, "HTTP/1.1 303 See Other"},
        {401, "HTTP/1.1 401 Unauthorized"},
        {404, "HTTP/1.1 404 Not Found"},
        {500, "HTTP/1.1 500 Internal Server Error"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(statusLineOf(builder.responses.BuildHeader(row.code)), row.statusLine);
    }
    // The challenge closes the block and takes its realm from the secure title set in Builder. It
    // belongs to 401 alone among the codes compared here; a 200 must not make a browser ask for a
    // login.
    const QByteArray unauthorized = builder.responses.BuildHeader(401);
    EXPECT_TRUE(unauthorized.endsWith("WWW-Authenticate: BASIC realm=\"Camera Room\"\r\n"));
    EXPECT_FALSE(builder.responses.BuildHeader(200).contains("WWW-Authenticate"));
    EXPECT_FALSE(builder.responses.BuildHeader(200).contains("Content-Type"));

    const QByteArray typed = builder.responses.BuildHeaderContentType(401, "text/html");
    EXPECT_TRUE(typed.contains(
        "\r\nContent-Type: text/html\r\nConnection: close\r\nWWW-Authenticate: BASIC"));
    // For 303 the second argument is the address to go to and not a content type, so it has to
    // land in Location and no Content-Type line may appear.
    const QByteArray redirect =
        builder.responses.BuildHeaderContentType(303, "http://cam.example/missing.htm");
    EXPECT_EQ(statusLineOf(redirect), "HTTP/1.1 303 See Other");
    EXPECT_TRUE(
        redirect.contains("\r\nLocation: http://cam.example/missing.htm\r\nConnection: close\r\n"));
    EXPECT_FALSE(redirect.contains("Content-Type"));
}

TEST(LoadFile, ServesFilesWithTheContentTypeOfTheirName) {
    Builder builder;
    struct Row {
        QString page;
        QByteArray contentType; // empty: no Content-Type line
    };
    // The type is looked up by the name in its letter case: photo.jpg is image/jpeg, PHOTO.JPG has
    // no type but is still served. A leading slash is accepted, and backslashes work as slashes.
    const Row rows[] = {
        {"photo.jpg", "image/jpeg"},
        {"PHOTO.JPG", ""},
        {"plain.txt", "text/plain"},
        {"deck.wml", "text/vnd.wap.wml"},
        {"data.bin", ""},
        {"sub/index.htm", "text/html"},
        {"/plain.txt", "text/plain"},
        {"\\sub\\index.htm", "text/html"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.page.toStdString());
        const QByteArray response = builder.responses.LoadFile(row.page);
        EXPECT_EQ(statusLineOf(response), "HTTP/1.1 200 OK");
        if (row.contentType.isEmpty())
            EXPECT_FALSE(headerOf(response).contains("Content-Type"));
        else
            EXPECT_TRUE(
                headerOf(response).contains("\r\nContent-Type: " + row.contentType + "\r\n"));
        // Builds the path on disk for the comparison. A leading slash gives two in a row after the
        // folder name, which the file system takes as one. For sub/index.htm the bytes are equal
        // only as long as that fixture holds no template tags, since .htm pages are filled in.
        QString fileName = row.page;
        fileName.replace('\\', '/');
        // The body follows the blank line directly, byte for byte.
        EXPECT_EQ(bodyOf(response), testing_support::readFile(fixtureFolder("www") + fileName));
        EXPECT_TRUE(lengthIsTold(response));
    }
}

TEST(LoadFile, FillsTemplateTagsOfHtmPages) {
    for (int port : {80, 8080}) {
        SCOPED_TRACE(port);
        Builder builder(port);
        const QByteArray body = bodyOf(builder.responses.LoadFile("index.htm", "198.51.100.9"));
        // Port 80 is the default for HTTP and is left out of the address; any other port, such as
        // 8080, follows a colon. The slash at the end belongs to the value in both cases.
        const QByteArray ip = port == 80 ? "192.0.2.7/" : "192.0.2.7:8080/";
        EXPECT_TRUE(
            body.contains("ip=" + ip + " time=09:05:04 date=03-07-2026 remote=198.51.100.9"))
            << body.data();
    }
    Builder builder;
    const QByteArray upper = builder.responses.LoadFile("UPPER.HTM", "198.51.100.9");
    // Tags are filled in for the ending in capitals too, although the content type, checked below,
    // is not found for it.
    EXPECT_TRUE(bodyOf(upper).contains("upper 198.51.100.9"));
    EXPECT_TRUE(lengthIsTold(upper)); // counted after the tags were filled
    EXPECT_FALSE(headerOf(upper).contains("Content-Type"));
    EXPECT_TRUE(bodyOf(builder.responses.LoadFile("plain.txt")).startsWith("plain text file"));
}

TEST(LoadFile, MissingAndRefusedPagesGetThe404PageOrTheRedirect) {
    webserver_tests::WebRootCopy root;
    testing_support::writeFile(root.outside("secret.txt"), "outside the root");
    // Three links are made in the copy: to a file outside the root, to the folder above it, and to
    // a file inside. The first two must be refused once they are resolved, the last must be
    // served, so links as such are not the ground for refusal.
    ASSERT_TRUE(QFile::link(root.outside("secret.txt"), root.www() + "escape.txt"));
    ASSERT_TRUE(QFile::link(root.outside(""), root.www() + "parent"));
    ASSERT_TRUE(QFile::link(root.www() + "plain.txt", root.www() + "inside.txt"));
    Builder builder;
    builder.responses.setRootFolder(root.www());

    // sub\..\plain.txt would end at a file inside the root and is refused all the same, so a ..
    // step is enough. A folder and an empty name are no files. In the last name a zero character
    // follows plain.txt; a system call that stops at the zero would open plain.txt, a different
    // name from the one that was asked for.
    const QString refused[] = {"missing.htm",
                               "../secret.txt",
                               "sub/../../secret.txt",
                               "sub\\..\\plain.txt",
                               "c:plain.txt",
                               "escape.txt",
                               "parent/secret.txt",
                               "sub",
                               "",
                               QString("plain.txt") + QChar(0) + "x"};
    for (const auto &page : refused) {
        SCOPED_TRACE(page.toStdString());
        const QByteArray response = builder.responses.LoadFile(page);
        EXPECT_EQ(statusLineOf(response), "HTTP/1.1 404 Not Found");
        EXPECT_TRUE(response.contains("Error 404 - File not found"));
        EXPECT_TRUE(lengthIsTold(response));
        // The content of secret.txt is the marker: it must not turn up in the answer, whatever the
        // status line says.
        EXPECT_FALSE(response.contains("outside the root"));
    }
    EXPECT_EQ(statusLineOf(builder.responses.LoadFile("inside.txt")), "HTTP/1.1 200 OK");

    // With an address set, the same refusal turns from a page into a redirect. Its body is empty,
    // and the length of 0 says so.
    builder.responses.setError404Url("http://cam.example/sorry.htm");
    const QByteArray redirect = builder.responses.LoadFile("../secret.txt");
    EXPECT_EQ(statusLineOf(redirect), "HTTP/1.1 303 See Other");
    EXPECT_TRUE(redirect.endsWith("Location: http://cam.example/sorry.htm\r\nConnection: "
                                  "close\r\nContent-Length: 0\r\n\r\n"));
}

TEST(LoadFile, AFileTooLargeToHoldGetsThe500Page) {
    webserver_tests::WebRootCopy root;
    QFile sparse(root.www() + "big.jpg");
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Sets a size of 104857600 bytes without writing them, so on most file systems the file takes
    // up next to no space. It has to be closed before it is read back under its name.
    ASSERT_TRUE(sparse.resize(100LL * 1024 * 1024));
    sparse.close();
    Builder builder;
    builder.responses.setRootFolder(root.www());
    const QByteArray response = builder.responses.LoadFile("big.jpg");
    EXPECT_EQ(statusLineOf(response), "HTTP/1.1 500 Internal Server Error");
    EXPECT_TRUE(response.contains("File too large to be sent whole"));
    EXPECT_TRUE(lengthIsTold(response));
}

namespace {

// The server's own answer for a page, its pieces joined as a client receives them.
struct Streamed {
    // The header block together with the part of the body that comes with it.
    QByteArray firstPiece;
    QByteArray whole;
    // Starts at one because firstPiece counts.
    int pieces = 1;
};

// Plays the part of the connection: takes the first bytes, then asks for more until the answer has
// no more to give. An answer that is whole from the start has no rest, so the loop is skipped and
// pieces stays at one.
Streamed streamedAnswer(const ResponseBuilder &responses, const QString &page,
                        AnswerMemory memory = AnswerMemory::Plenty) {
    Answer answer =
        responses.fileAnswer(page, responses.openBelowRoot(page), "198.51.100.9", memory);
    Streamed streamed{answer.bytes, answer.bytes};
    const qsizetype pieceBytes = answerPieceBytes(memory);
    while (answer.rest) {
        const QByteArray piece = answer.rest->nextPiece(pieceBytes);
        // An empty piece marks the end; without this test the loop would not stop, since rest
        // itself stays set.
        if (piece.isEmpty()) break;
        // The 64 bytes leave room for a piece that grows a little past the size asked for when
        // tags are filled in.
        EXPECT_LE(piece.size(), pieceBytes + 64);
        streamed.whole += piece;
        ++streamed.pieces;
    }
    return streamed;
}

} // namespace

TEST(FileAnswer, LargeFilesComeInPiecesThatAddUpToTheFile) {
    webserver_tests::WebRootCopy root;
    // Two and a half pieces of data, which cannot come in fewer than three.
    const QByteArray data = testing_support::randomBytes(5 * AnswerPieceBytes / 2);
    testing_support::writeFile(root.www() + "clip.jpg", data);
    // A page too large to fill in whole, with tags across the cuts between pieces.
    QByteArray page;
    // Each round adds 3 bytes for the p tag, a third of a piece less 9, and 12 for the tag to
    // fill: 6 bytes more than a third. Over three rounds the tags move about 18 bytes against the
    // piece size, so they do not stand at the same place in each piece.
    while (page.size() < 5 * AnswerPieceBytes)
        page += "<p>" + QByteArray(AnswerPieceBytes / 3 - 9, 'x') + "<%remoteip%>";
    testing_support::writeFile(root.www() + "long.htm", page);
    Builder builder;
    builder.responses.setRootFolder(root.www());

    const Streamed clip = streamedAnswer(builder.responses, "clip.jpg");
    EXPECT_GE(clip.pieces, 3);
    // The 512 bytes allow for the header block that comes in front of the first part of the body.
    EXPECT_LE(clip.firstPiece.size(), AnswerPieceBytes + 512);
    EXPECT_TRUE(headerOf(clip.whole).contains("\r\nContent-Type: image/jpeg\r\n"));
    EXPECT_TRUE(lengthIsTold(clip.whole));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both blocks of random bytes.
    EXPECT_TRUE(bodyOf(clip.whole) == data);

    const Streamed filled = streamedAnswer(builder.responses, "long.htm");
    EXPECT_GE(filled.pieces, 5);
    // A replacement over the whole page gives the expected text, so a tag that is lost, doubled or
    // left unfilled at a cut shows up as a difference.
    QByteArray expected = page;
    expected.replace("<%remoteip%>", "198.51.100.9");
    EXPECT_TRUE(bodyOf(filled.whole) == expected);
    // Its length is known only at its end: the end of the connection tells it.
    EXPECT_FALSE(headerOf(filled.whole).contains("Content-Length"));

    // Small files still come whole, length and all.
    const Streamed small = streamedAnswer(builder.responses, "index.htm");
    EXPECT_EQ(small.pieces, 1);
    EXPECT_TRUE(lengthIsTold(small.whole));
    EXPECT_TRUE(bodyOf(small.whole).contains("remote=198.51.100.9"));
}

// The same file of half a piece is asked for twice, and the memory setting alone decides whether
// it is held whole or read bit by bit.
TEST(FileAnswer, WhereMemoryIsScarceOnlySmallPiecesAreRead) {
    webserver_tests::WebRootCopy root;
    const QByteArray data = testing_support::randomBytes(AnswerPieceBytes / 2);
    testing_support::writeFile(root.www() + "clip.jpg", data);
    Builder builder;
    builder.responses.setRootFolder(root.www());

    // A file that comes whole where memory is plenty comes in small pieces, length and all.
    EXPECT_EQ(streamedAnswer(builder.responses, "clip.jpg").pieces, 1);
    const Streamed clip = streamedAnswer(builder.responses, "clip.jpg", AnswerMemory::Scarce);
    // The division rounds down, which makes this a lower bound: the data cannot be spread over
    // fewer pieces of the small size. The length is still announced, as a file sent unchanged has
    // a known size.
    EXPECT_GE(clip.pieces, data.size() / ScarceAnswerPieceBytes);
    EXPECT_LE(clip.firstPiece.size(), ScarceAnswerPieceBytes + 512);
    EXPECT_TRUE(lengthIsTold(clip.whole));
    EXPECT_TRUE(bodyOf(clip.whole) == data);

    // A small page is filled in whole as ever.
    const Streamed small = streamedAnswer(builder.responses, "index.htm", AnswerMemory::Scarce);
    EXPECT_EQ(small.pieces, 1);
    EXPECT_TRUE(lengthIsTold(small.whole));
    EXPECT_TRUE(bodyOf(small.whole).contains("remote=198.51.100.9"));
}

TEST(LoadFile, The404PageEscapesThePageItNames) {
    Builder builder;
    const QByteArray response = builder.responses.LoadFile("<script>alert('x')</script>.htm");
    // The name is sent by the client and shown in the page, so the raw tag must not appear
    // anywhere in the answer. The quotes are escaped too, as &#39;.
    EXPECT_FALSE(response.contains("<script>"));
    EXPECT_TRUE(response.contains(
        "<p><b><center>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;.htm cannot be "
        "opened</center></b></p>"));
    EXPECT_FALSE(headerOf(response).contains("Content-Type"));
    EXPECT_TRUE(bodyOf(response).startsWith("<html>\r\n<head>\r\n"));
    EXPECT_TRUE(response.endsWith("</body>\r\n</html>"));
}

TEST(PageFrames, HtmlAndWmlFramesFollowTheHeaderDirectly) {
    Builder builder;
    // An empty title stands for the default one, which the checks below look for; My Title further
    // down takes its place.
    const QByteArray html = builder.responses.SendHTML("<i>hello</i>", "");
    EXPECT_EQ(statusLineOf(html), "HTTP/1.1 200 OK");
    EXPECT_TRUE(headerOf(html).contains("\r\nContent-Type: text/html\r\n"));
    EXPECT_TRUE(bodyOf(html).startsWith("<html>\r\n"));
    EXPECT_TRUE(
        html.contains("\r\n<p><b><font size=\"6\">Morvanel Web Server Engine</font></b></p>\r\n"));
    EXPECT_TRUE(html.contains("\r\n<p><b><i>hello</i></b></p>\r\n"));
    EXPECT_TRUE(html.endsWith("</html>"));
    EXPECT_TRUE(lengthIsTold(html));
    EXPECT_TRUE(
        builder.responses.SendHTML("x", "My Title").contains("<font size=\"6\">My Title</font>"));

    const QByteArray wml = builder.responses.SendWML("Local", "");
    EXPECT_TRUE(headerOf(wml).contains("\r\nContent-Type: text/vnd.wap.wml\r\n"));
    EXPECT_TRUE(lengthIsTold(wml));
    // The whole body is compared, so a changed blank, line end or comment in the frame fails here.
    // The title is again the default for an empty one.
    EXPECT_EQ(bodyOf(wml),
              "<?xml version=\"1.0\"?>\r\n"
              "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.1//EN\" "
              "\"http://www.wapforum.org/DTD/wml_1.1.xml\">\r\n"
              "<!-- Hello World in WML -->\r\n<wml>\r\n"
              "<card id=\"SWML\" title=\"Morvanel Web Server Engine\">\r\n<p>Local</p>\r\n"
              "</card>\r\n</wml>\r\n");
}

TEST(PageFrames, UnauthorizedReplyIsTheHtmlFrameWithTheChallenge) {
    Builder builder;
    const QByteArray reply = builder.responses.UnauthorizedReply();
    EXPECT_EQ(statusLineOf(reply), "HTTP/1.1 401 Unauthorized");
    EXPECT_TRUE(headerOf(reply).contains("Content-Type: text/html\r\n"));
    EXPECT_TRUE(headerOf(reply).contains("WWW-Authenticate: BASIC realm=\"Camera Room\"\r\n"));
    // The same frame is built as an ordinary page and the bodies are compared. What sets the
    // refusal apart is in its header: the 401 and the challenge.
    const QByteArray frame =
        builder.responses.SendHTML("You do not have permission to view this directory or page "
                                   "using the credentials you supplied.",
                                   "You are not authorized to view this page");
    EXPECT_EQ(bodyOf(reply), bodyOf(frame));
    EXPECT_TRUE(lengthIsTold(reply));
}
