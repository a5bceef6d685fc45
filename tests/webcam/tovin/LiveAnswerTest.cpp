// Live requests answered by the main window in this process, where the device can be left
// unconnected: without a fresh frame the client gets a 500 page, never an old picture.
#include "common/programsettings/ProgramSettings.h"
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/webserver/WebServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace tovin_tests;

namespace {

// Asks with curl while this process's event loop serves the request; the status line and the
// body.
QPair<QString, QByteArray> fetch(const QString &url) {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("5"),
                QStringLiteral("-w"), QStringLiteral("\n%{http_code}"), url});
    testing_support::waitUntil([&] { return curl.state() == QProcess::NotRunning; });
    const QByteArray output = curl.readAllStandardOutput();
    const qsizetype split = output.lastIndexOf('\n');
    return {QString::fromLatin1(output.mid(split + 1)), output.left(split)};
}

} // namespace

TEST_F(MasterTest, WithoutAFreshFrameTheClientGetsA500) {
    // An empty device kind connects nothing.
    programsettings::WriteSetting(QStringLiteral("Velstro"), QStringLiteral("Device"),
                                  QStringLiteral("System"), QString());
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Path"), folder_.path());
    webcam::Master &master = load();
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/zvh_execute$webcam").arg(master.www->Port());
    // A picture from before must not be taken for this request's.
    testing_support::writeFile(folder_.file(QStringLiteral("LIVEZELP.jpg")), "old picture");
    const auto [code, body] = fetch(url);
    EXPECT_EQ(code, QStringLiteral("500"));
    EXPECT_FALSE(body.contains("old picture"));
    EXPECT_FALSE(QFile::exists(folder_.file(QStringLiteral("LIVEZELP.TMP"))));
}

TEST_F(MasterTest, FoldersBeforeTheKeywordAnswerLikeTheRoot) {
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Path"), folder_.path());
    webcam::Master &master = load();
    const QString base =
        QStringLiteral("http://127.0.0.1:%1/cams/zvh_execute$").arg(master.www->Port());
    const auto [code, body] = fetch(base + QStringLiteral("micro_thumb"));
    EXPECT_EQ(code, QStringLiteral("200"));
    EXPECT_EQ(decodeJpegBytes(body).size(), QSize(80, 60));
    EXPECT_TRUE(master.statusText().startsWith(QStringLiteral("Streaming")));
}
