/*
 * Drives a server session the way a caller would, by handing it bytes and comparing everything it
 * sends back. The Server helper supplies the session's services, gathers its output and keeps a
 * clock that moves only when a test says so. A session is started first, with or without a
 * password, and then takes lines ended by a carriage return. The tests follow it through commands,
 * listings, block transfers, refused names, login and the silence limit, which is noticed when
 * poll is called.
 */
#include "monitor/link/RemoteServerSession.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace remotelink;
using namespace std::chrono_literals;
using testing_support::TempFolder;

// The service callbacks capture this, so a Server has to stay where it was built; moving one would
// leave them pointing at the old object.
class Server {
public:
    explicit Server(const QString &folder, std::optional<QString> password = QString("Secret"))
        : password_(std::move(password)) {
        ServerServices services;
        // Appending makes a reply compare the same whether it was sent in one piece or in several.
        services.send = [this](const QByteArray &bytes) { sent += bytes; };
        services.storedPassword = [this] { return password_; };
        services.timeText = [] { return QByteArray("10:00:45"); };
        services.dateText = [] { return QByteArray("12-16-2026"); };
        services.versionText = [] { return QByteArray("Morvanel Nidora Build:148"); };
        services.archiveFolder = [folder] { return folder; };
        services.takeSnapshot = [this] { ++snapshots; };
        session = std::make_unique<RemoteServerSession>(std::move(services));
    }
    // Clears the earlier output first, so the result holds only what these bytes brought about.
    // The greeting from start can therefore be read from sent only before the first call.
    QByteArray say(const QByteArray &bytes, SteadyClock::duration later = 0s) {
        now += later;
        sent.clear();
        session->received(bytes, now);
        return sent;
    }
    std::unique_ptr<RemoteServerSession> session;
    QByteArray sent;
    int snapshots = 0;
    SteadyClock::time_point now{};

private:
    std::optional<QString> password_;
};

const QByteArray Prompt = "\r\nCOMMAND>";

// Letters after a command word do not matter, so DIRT lists and byebye hangs up, yet GET without a
// space is invalid. A line feed does not end a command: hello and there come back as one line.
TEST(RemoteServer, CommandsAnswerByTheirFirstLetters) {
    TempFolder archive;
    Server server(archive.path());
    server.session->start(false, server.now);
    EXPECT_EQ(server.sent, "\r\nWEBCAM MORVANEL SERVER ENGINE" + Prompt);
    struct Row {
        QByteArray line;
        QByteArray reply;
    } const rows[] = {
        {"ver\r", "\r\nMorvanel Nidora Build:148"},
        {"VERSION\r", "\r\nMorvanel Nidora Build:148"},
        {"Time\r", "\r\n10:00:45"},
        {"date\r", "\r\n12-16-2026"},
        {"\r", "\r\nInvalid Command! "},
        {"hello\nthere\r", "\r\nInvalid Command! hello\nthere"},
        {"GET\r", "\r\nInvalid Command! GET"},
        {"GETLIVE\r", ""},
        {"DIRT\r", "\n\r-END OF DIR-\r"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line.toStdString());
        EXPECT_EQ(server.say(r.line), r.reply + Prompt);
    }
    // The one snapshot belongs to GETLIVE, which answers with nothing but the prompt.
    EXPECT_EQ(server.snapshots, 1);
    EXPECT_EQ(server.say("byebye\r"), "\r\nBYE\r");
    EXPECT_EQ(server.session->endReason(), RemoteServerSession::EndReason::Bye);
    EXPECT_EQ(server.say("VER\r"), "") << "nothing after the end of the call";
}

TEST(RemoteServer, ListsOnlyImagesDirectlyInTheArchive) {
    TempFolder archive;
    // Only .jpg and .bmp names are listed, in any case, so c.jpeg is left out. A carriage return
    // separates the entries of the reply, so a name containing one would read as two.
    for (const char *name : {"b.JPG", "a.bmp", "notes.txt", "c.jpeg", "bad\rname.jpg"})
        testing_support::writeFile(archive.file(name), "x");
    QFile::link("/etc/passwd", archive.file("link.jpg"));
    Server server(archive.path());
    server.session->start(false, server.now);
    EXPECT_EQ(server.say("DIR\r"), "\r\na.bmp\r\nb.JPG\r-END OF DIR-\r" + Prompt);
}

TEST(RemoteServer, FilesGoInWholeBlocksWithFiller) {
    TempFolder archive;
    // The sizes sit on both sides of a block's edge, and 3000 needs several blocks.
    for (const int size : {1, 1023, 1024, 1025, 3000}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = testing_support::randomBytes(size);
        testing_support::writeFile(archive.file("f.jpg"), bytes);
        Server server(archive.path());
        server.session->start(false, server.now);
        // Rounds up without floating point: 1024 gives 2047 / 1024 = 1, and 1025 gives 2048 / 1024
        // = 2.
        const qint64 blocks = (size + 1023) / 1024;
        EXPECT_EQ(server.say("GET f.jpg\r"), "\r\n" + QByteArray::number(size) + "\r\n" +
                                                 QByteArray::number(blocks) + "\r\nSENDBLOCK");
        QByteArray received;
        for (qint64 k = 1; k <= blocks; ++k) {
            // Each yes brings exactly one block, with the next question or the end marker straight
            // after its 1024 bytes. The caller must split by count, since file bytes may look like
            // either text.
            const QByteArray reply = server.say("yes\r");
            received += reply.left(1024);
            EXPECT_EQ(reply.mid(1024), k < blocks ? "\r\nSENDBLOCK" : "\r\nEOF" + Prompt);
        }
        EXPECT_EQ(received.size(), blocks * 1024);
        EXPECT_EQ(received.left(size), bytes);
        // The last block is filled up with zeros, 72 of them for 3000 bytes, and only the size
        // announced at the start tells the caller where the file ends.
        EXPECT_EQ(received.mid(size), QByteArray(blocks * 1024 - size, '\0'));
    }
}

// The file spans three blocks, so each answer arrives with data still to send. Unlike commands,
// answers match as whole words: ABORTED is not abort and merely returns to the prompt. A bye here
// ends the transfer but not the call.
TEST(RemoteServer, TransferAnswersOtherThanYes) {
    TempFolder archive;
    testing_support::writeFile(archive.file("f.jpg"), QByteArray(3000, 'a'));
    struct Row {
        QByteArray answer;
        QByteArray reply;
    } const rows[] = {
        {"abort\r", "\r\nABORTED" + Prompt},
        {"ABORTED\r", Prompt},
        {"bye\r", "\r\nBYE\r\r\nEOF" + Prompt},
        {"\r", Prompt},
        {"no\r", Prompt},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.answer.toStdString());
        Server server(archive.path());
        server.session->start(false, server.now);
        server.say("GET f.jpg\r");
        EXPECT_EQ(server.say(r.answer), r.reply);
        EXPECT_EQ(server.session->state(), RemoteServerSession::State::Command);
    }
}

// The file outside the archive really exists, so the path and the link leading to it are refused
// for where they lead, not for being missing. All refusals read the same, which keeps a caller
// from learning which names exist. An empty image is refused too; planTransfer on the client's
// side would not accept a size of 0.
TEST(RemoteServer, RefusesEveryNameThatIsNotAnArchiveImage) {
    TempFolder root;
    QDir().mkpath(root.file("archive"));
    const QString archive = root.file("archive");
    testing_support::writeFile(root.file("outside.jpg"), "secret");
    testing_support::writeFile(archive + "/empty.jpg", "");
    testing_support::writeFile(archive + "/notes.txt", "text");
    QFile::link(root.file("outside.jpg"), archive + "/out.jpg");
    Server server(archive);
    server.session->start(false, server.now);
    for (const QByteArray name : {"..", "../outside.jpg", "a\\b.jpg", "C:x.jpg", "", "empty.jpg",
                                  "out.jpg", "notes.txt", "missing.jpg", "/etc/passwd"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(server.say("GET " + name + "\r"), "\r\nINVALID FILENAME" + Prompt);
    }
}

// Case does not matter, and the third attempt may still succeed. In the third row x, y and z use
// up the three chances while the empty lines between them cost none. At this prompt a line feed
// starts the line afresh, so junk before it does not spoil the password.
TEST(RemoteServer, PasswordGivesThreeChancesAndEmptyLinesCostNothing) {
    TempFolder archive;
    struct Row {
        std::optional<QString> stored;
        QList<QByteArray> lines;
        RemoteServerSession::State after;
    } const rows[] = {
        {QString("Secret"), {"SECRET\r"}, RemoteServerSession::State::Command},
        {QString("Secret"), {"x\r", "y\r", "secret\r"}, RemoteServerSession::State::Command},
        {QString("Secret"), {"x\r", "\r", "\r", "y\r", "z\r"}, RemoteServerSession::State::Ended},
        {QString("Secret"), {"junk\nSecret\r"}, RemoteServerSession::State::Command},
        {QString(""), {"\r", "\r", "\r", "\r"}, RemoteServerSession::State::Password},
        {std::nullopt, {"\r", "anything\r"}, RemoteServerSession::State::Password},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.lines.join('|').toStdString());
        Server server(archive.path(), r.stored);
        server.session->start(true, server.now);
        EXPECT_TRUE(server.sent.endsWith("\r\nPASSWORD>"));
        for (const auto &line : r.lines)
            server.say(line);
        EXPECT_EQ(server.session->state(), r.after);
    }
}

TEST(RemoteServer, ThirtySecondsOfSilenceEndTheCall) {
    TempFolder archive;
    testing_support::writeFile(archive.file("f.jpg"), QByteArray(3000, 'f'));
    struct Row {
        const char *where;
        bool password;
        QByteArray first;   // brings the session there
        QByteArray partial; // bytes without a line end, which keep no call alive
        QByteArray rest;    // ends a line that keeps the session there
    } const rows[] = {
        {"at the prompt", false, "", "x", "\r"},
        {"at the password", true, "", "x", "\r"},
        // A caller gone in the middle of a file: no answer to a block ends the call too.
        {"between blocks", false, "GET f.jpg\r", "YE", "S\r"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.where);
        Server server(archive.path());
        server.session->start(r.password, server.now);
        server.say(r.first);
        const auto state = server.session->state();
        server.session->poll(server.now + 29s);
        EXPECT_FALSE(server.session->ended());
        // Moves the clock to 29 s, where rest completes the line and restarts the limit. The poll
        // at 58 s would be too late counted from the start but is 29 s after the line; the one at
        // 60 s is 31 s after it and ends the call.
        server.say(r.partial, 29s);
        server.say(r.rest);
        EXPECT_EQ(server.session->state(), state);
        server.session->poll(server.now + 29s);
        EXPECT_FALSE(server.session->ended()) << "a line restarts the limit";
        server.session->poll(server.now + 31s);
        EXPECT_TRUE(server.session->ended());
        EXPECT_EQ(server.session->endReason(), RemoteServerSession::EndReason::Silence);
    }
}

} // namespace
