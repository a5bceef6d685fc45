// The live-directory announcement, received by a small HTTP server of the test's own: its
// path and query, the 21-tick rhythm, and silence when no directory is named or publishing is
// off. The query values' encoding is checked by itself too.
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/LiveDirectoryAnnouncement.h"
#include "webcam/webserver/WebServer.h"

#include <QUrlQuery>

using namespace tovin_tests;

// Checks the live-directory announcement from its parts up to the whole. Two table tests call the
// value encoder and the host check directly, with no window loaded. The fixture tests then store
// settings, load the main window against a local recording server and fire the publish timer by
// hand, so the rhythm is counted in ticks and not in time. What the server recorded is the
// evidence: its list of targets grows by one for each announcement and stays as it was when none
// is due or allowed.
TEST(LiveDirectoryAnnouncement, ValuesAreEncodedByteByByte) {
    struct Row {
        const char *text;
        const char *encoded;
    };
    // Escapes are made from UTF-8 bytes, not characters: the one letter é is the bytes C3 A9 and
    // gives %C3%A9.
    const Row rows[] = {
        {"Az09-._~", "Az09-._~"},
        {"My cam & more", "My%20cam%20%26%20more"},
        {"http://10.0.0.1:8080/", "http%3A%2F%2F10.0.0.1%3A8080%2F"},
        {"a=b+c?#%", "a%3Db%2Bc%3F%23%25"},
        {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(webcam::PercentEncodeQueryValue(QString::fromUtf8(row.text)),
                  QByteArray(row.encoded));
    }
}

TEST(LiveDirectoryAnnouncement, DirectoryIsAHostAndAtMostAPort) {
    struct Row {
        const char *directory;
        bool host;
    };
    const Row rows[] = {
        {"live.example.org", true}, {"127.0.0.1:8081", true},
        {"[::1]:80", true},         {"", false},
        {"host/path", false},       {"user@host", false},
        {"host:80/x?y", false},     {"http://host", false},
        {"host name", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.directory);
        EXPECT_EQ(webcam::IsDirectoryHost(QString::fromLatin1(row.directory)), row.host);
    }
}

TEST_F(MasterTest, AnnouncesAtLoadAndThenEveryTwentyFirstTick) {
    RecordingHttpServer directory;
    // These settings must be stored before load(), which makes the first announcement itself.
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Directory"), directory.hostAndPort());
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Description"),
                 QStringLiteral("My cam & more"));
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Publisher"), QStringLiteral("Ann"));
    webcam::Master &master = load();
    ASSERT_EQ(directory.targets().size(), 1);
    const QString target = directory.targets().first();
    // Compared still encoded, and only up to the address, since host and port differ from run to
    // run.
    EXPECT_TRUE(target.startsWith(QStringLiteral("/live/webcam.asp?description=My%20cam%20%26%20"
                                                 "more&publisher=Ann&ip=http%3A%2F%2F")));
    const QUrlQuery query(target.section(QLatin1Char('?'), 1));
    // An unescaped & in the description would split it and give four items instead of three.
    EXPECT_EQ(query.queryItems().size(), 3);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ip"), QUrl::FullyDecoded),
              QStringLiteral("http://%1:%2/").arg(master.www->LocalIp()).arg(master.www->Port()));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("description"), QUrl::FullyDecoded),
              QStringLiteral("My cam & more"));

    for (int tick = 1; tick <= 20; ++tick)
        master.PublishTimer->fire();
    EXPECT_EQ(directory.targets().size(), 1);
    master.PublishTimer->fire();
    EXPECT_EQ(directory.targets().size(), 2);

    // Publishing off ("yes" is not "Yes"): the 21st tick passes, its count starts again.
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Publish"), QStringLiteral("yes"));
    // The announcement just made began a new count, so 21 ticks reach the next one due.
    for (int tick = 1; tick <= 21; ++tick)
        master.PublishTimer->fire();
    EXPECT_EQ(master.announcementTicks(), 0);
    EXPECT_EQ(directory.targets().size(), 2);
}

TEST_F(MasterTest, NoDirectoryNamedNothingAnnounced) {
    RecordingHttpServer directory;
    webcam::Master &master = load();
    // Two full rounds of 21, besides the chance at load.
    for (int tick = 1; tick <= 42; ++tick)
        master.PublishTimer->fire();
    EXPECT_TRUE(directory.targets().isEmpty());
    // A directory that is more than a host is not asked either.
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Directory"),
                 directory.hostAndPort() + QStringLiteral("/elsewhere"));
    // The setting changed without a new load; a full round holds a due tick wherever the count
    // stood.
    for (int tick = 1; tick <= 21; ++tick)
        master.PublishTimer->fire();
    EXPECT_TRUE(directory.targets().isEmpty());
}
