// Live images from the running webcam, fetched by real HTTP clients (curl and wget) and opened
// by the real JPEG decoder.
#include "tests/support/UnusedPort.h"
#include "tests/webcam/tovin/TovinFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

using namespace tovin_tests;
using testing_support::waitUntil;

namespace {

// Starts the webcam as a separate process for each test and checks the pictures and pages it
// serves over HTTP. The fixture gives the process a port of its own and holds the test back until
// that port listens; the tests then build addresses from the same port and fetch them with curl or
// wget. Both fetch helpers return a body and a status in one form, so a single table of
// expectations can serve either client. Bodies are decoded as JPEG to compare picture sizes, and
// the web root is inspected for the files left behind.
class LiveWebcam : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = testing_support::unusedPort();
        // The settings must be switched to the process's own before the port is written, and the
        // port written before the start, or the webcam would not come up on the port the tests
        // ask.
        webcam_.useItsSettings();
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port_));
        webcam_.start();
        // A failed wait skips the test body, but TearDown still runs.
        ASSERT_TRUE(waitUntil([&] { return listensOn(port_); }));
    }
    void TearDown() override { EXPECT_EQ(webcam_.terminate(), 0); }

    QString url(const QString &keyword) const {
        return QStringLiteral("http://127.0.0.1:%1/zvh_execute$%2").arg(port_).arg(keyword);
    }

    TovinProcess webcam_;
    quint16 port_ = 0;
};

struct Fetched {
    QByteArray body;
    QString httpCode;
};

Fetched fetchWithCurl(const QString &url) {
    const QString bodyFile = QDir::temp().filePath(QStringLiteral("tovin-live-%1.jpg").arg(rand()));
    // The body goes to the file and only the status to standard output, so the returned bytes are
    // the code alone. Without -f curl also delivers a 404 this way instead of failing.
    const QByteArray code = runCommand(QStringLiteral("curl"),
                                       {QStringLiteral("-s"), QStringLiteral("-m"),
                                        QStringLiteral("3"), QStringLiteral("-o"), bodyFile,
                                        QStringLiteral("-w"), QStringLiteral("%{http_code}"), url});
    Fetched fetched{testing_support::readFile(bodyFile), QString::fromLatin1(code)};
    QFile::remove(bodyFile);
    return fetched;
}

Fetched fetchWithWget(const QString &url) {
    int exitCode = 0;
    const QByteArray body = runCommand(
        QStringLiteral("wget"),
        {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-T"),
         QStringLiteral("3"), QStringLiteral("-O"), QStringLiteral("-"), url},
        &exitCode);
    // wget says 8 for an answer that is an HTTP error.
    return {body, exitCode == 0 ? QStringLiteral("200") : QStringLiteral("error %1").arg(exitCode)};
}

} // namespace

TEST_F(LiveWebcam, KeywordsAnswerTheFrameAtTheirSizes) {
    const QImage frame = decodeJpegBytes(fetchWithCurl(url(QStringLiteral("webcam"))).body);
    // A null image has the size 0x0, which QSize counts as valid, so without this stop an
    // undecodable reference would match other undecodable answers.
    ASSERT_FALSE(frame.isNull());
    struct Row {
        const char *keyword;
        QSize size; // empty: no picture, a 404
    };
    const Row rows[] = {
        {"webcam", frame.size()},
        {"thumb", QSize(160, 120)},
        {"micro_thumb", QSize(80, 60)},
        {"WEBCAM", frame.size()},
        {"Thumb", QSize(160, 120)},
        {"webcam2", QSize()},
        {"", QSize()},
    };
    for (const auto &fetch : {&fetchWithCurl, &fetchWithWget}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(row.keyword);
            const Fetched answer = fetch(url(QLatin1String(row.keyword)));
            // A default QSize is -1x-1 and therefore not valid, which marks the rows that expect a
            // refusal.
            if (row.size.isValid()) {
                EXPECT_EQ(answer.httpCode, QStringLiteral("200"));
                EXPECT_EQ(decodeJpegBytes(answer.body).size(), row.size);
            } else {
                EXPECT_NE(answer.httpCode, QStringLiteral("200"));
                // Only curl reports the real status; wget gives "error 8" for a 404 and other HTTP
                // errors alike.
                if (fetch == &fetchWithCurl) {
                    EXPECT_EQ(answer.httpCode, QStringLiteral("404"));
                }
            }
        }
    }
    // The answered picture stays in the web root; the frame file never does.
    EXPECT_TRUE(QFile::exists(webcam_.file(QStringLiteral("public_html/LIVEZELP.jpg"))));
    EXPECT_FALSE(QFile::exists(webcam_.file(QStringLiteral("public_html/LIVEZELP.TMP"))));
}

TEST_F(LiveWebcam, TenRequestsAtOnceGetWholePictures) {
    std::vector<std::unique_ptr<QProcess>> clients;
    testing_support::TempFolder answers;
    for (int i = 0; i < 10; ++i) {
        auto client = std::make_unique<QProcess>();
        // Starting does not wait for the answer, so the requests overlap. Odd numbers ask for the
        // thumbnail, even ones for the full frame.
        client->start(QStringLiteral("curl"),
                      {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("10"),
                       QStringLiteral("-o"), answers.file(QStringLiteral("%1.jpg").arg(i)),
                       url(i % 2 ? QStringLiteral("thumb") : QStringLiteral("webcam"))});
        clients.push_back(std::move(client));
    }
    for (auto &client : clients) {
        // Twenty seconds outlast curl's own limit of ten, so a stalled request shows up as a
        // nonzero exit code below.
        ASSERT_TRUE(client->waitForFinished(20000));
        EXPECT_EQ(client->exitCode(), 0);
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const QImage picture = decodeJpeg(answers.file(QStringLiteral("%1.jpg").arg(i)));
        // Curl also exits with 0 on an HTTP error page, so only decoding proves that a whole
        // picture arrived.
        ASSERT_FALSE(picture.isNull());
        if (i % 2) {
            EXPECT_EQ(picture.size(), QSize(160, 120));
        }
    }
    EXPECT_FALSE(QFile::exists(webcam_.file(QStringLiteral("public_html/LIVEZELP.TMP"))));
}

TEST_F(LiveWebcam, PagesOfTheWebRootAreServedBeside) {
    const Fetched page = fetchWithCurl(QStringLiteral("http://127.0.0.1:%1/").arg(port_));
    EXPECT_EQ(page.httpCode, QStringLiteral("200"));
    EXPECT_EQ(page.body, QByteArray("<html><body>webcam</body></html>"));
}
