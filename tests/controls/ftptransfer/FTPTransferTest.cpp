/*
 * Runs an FTPTransfer control against an FtpServer started by the test and checks both the events
 * it raises and the files that arrive. A test points the control at the server, attaches an
 * EventLog and calls Connect, SendFile and Disconnect, or does the same through member numbers.
 * The log turns signals into text lines that are compared as lists, so order and repeats count as
 * well as content. Handlers run inside the call that raises the event, so the log can be read as
 * soon as that call returns. The last test takes the control's shared library through registration
 * instead.
 */
#include "controls/ftptransfer/FTPTransfer.h"
#include "platform/basic/RuntimeError.h"
#include "platform/com/ComServer.h"
#include "tests/support/ControlLibrary.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testing_support::FtpServer;
using testing_support::randomBytes;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// Every event of a control as one line of text, in the order raised.
class EventLog {
public:
    explicit EventLog(FTPTransfer &control) {
        // The lambda holds a pointer to this log and is copied into the connections, so the log
        // must stay at one address while the control can still raise events.
        auto add = [this](const QString &line) { lines.push_back(line); };
        QObject::connect(&control, &FTPTransfer::Connected, [add] { add("Connected"); });
        QObject::connect(&control, &FTPTransfer::Connecting, [add] { add("Connecting"); });
        QObject::connect(&control, &FTPTransfer::Disconnected, [add] { add("Disconnected"); });
        QObject::connect(&control, &FTPTransfer::ConnectionFailed,
                         [add] { add("ConnectionFailed"); });
        QObject::connect(
            &control, &FTPTransfer::TransferInProgress,
            [add](std::int16_t value, std::int32_t sent, std::int32_t of) {
                // The first number is the percentage sent: 100 of 250 bytes gives 40, so the line
                // reads "TransferInProgress 40 100 250".
                add(QStringLiteral("TransferInProgress %1 %2 %3").arg(value).arg(sent).arg(of));
            });
        QObject::connect(&control, &FTPTransfer::Status,
                         [add](const QString &text) { add("Status " + text); });
        QObject::connect(&control, &FTPTransfer::Error,
                         [add](const QString &text) { add("Error " + text); });
        QObject::connect(&control, &FTPTransfer::Transfered, [add] { add("Transfered"); });
        QObject::connect(&control, &FTPTransfer::FileProcessed,
                         [add](const QString &name) { add("FileProcessed " + name); });
    }
    // The lines with the Error texts cut to their first words, which is what the tests pin.
    QStringList shape() const {
        QStringList result;
        // Error 903 is kept whole because the tests name its full text. Other errors shrink to the
        // bare word, so a row can fix their number and place without fixing their wording.
        for (const QString &line : lines)
            result << (line.startsWith("Error ") && !line.startsWith("Error 903")
                           ? QStringLiteral("Error")
                           : line);
        return result;
    }
    QStringList lines;
};

// Fills in the settings that Connect uses, without connecting. With an empty directory the upload
// goes to the login folder and Connect raises no directory Status lines.
void pointAt(FTPTransfer &control, const FtpServer &server, const QString &directory = {}) {
    control.setURL(server.host());
    // A port above 32767 wraps to a negative value, 40000 to -25536 for example, and the control
    // has to read it back as 16 unsigned bits to reach the server.
    control.setPort(static_cast<std::int16_t>(server.port()));
    control.setUsername(server.user());
    control.setPassword(server.password());
    control.setDirectory(directory);
}

} // namespace

// Progress is told once per full block of 100 bytes, so 250 bytes give two events and the last 50
// give none, while an empty file goes straight from Connected to Transfered. The rows share the
// server, but each has a new control and log, so no events carry over.
TEST(FTPTransfer, RaisesItsEventsInOrder) {
    FtpServer server;
    server.makeFolder("up");
    TempFolder local;
    struct Row {
        const char *scenario;
        qsizetype size;
        QString directory;
        QString remoteFolder;
        QStringList events; // "%L" stands for the local file
    };
    const Row rows[] = {
        {"250 bytes into a folder",
         250,
         "up",
         "up",
         {"Connecting", "Status Getting FTP Directory...", "Status Set FTP Directory /up ...",
          "Status Current FTP Directory /up ...", "Connected", "TransferInProgress 40 100 250",
          "TransferInProgress 80 200 250", "Transfered", "FileProcessed %L", "Disconnected"}},
        {"empty file, login folder",
         0,
         "",
         "",
         {"Connecting", "Connected", "Transfered", "FileProcessed %L", "Disconnected"}},
        {"exactly one block",
         100,
         "",
         "",
         {"Connecting", "Connected", "TransferInProgress 100 100 100", "Transfered",
          "FileProcessed %L", "Disconnected"}},
        // "/up" under the login folder "/" is "//up", which the server reports as "/up".
        {"absolute-looking folder",
         1,
         "/up",
         "up",
         {"Connecting", "Status Getting FTP Directory...", "Status Set FTP Directory //up ...",
          "Status Current FTP Directory //up ...", "Connected", "Transfered", "FileProcessed %L",
          "Disconnected"}},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        // The counter gives each row its own remote name, so the check of the arrived bytes cannot
        // be met by a file left from an earlier row.
        const QString name = QStringLiteral("image%1.jpg").arg(++n);
        const QString localFile = local.file(name);
        const QByteArray bytes = randomBytes(row.size);
        writeFile(localFile, bytes);

        FTPTransfer control;
        EventLog log(control);
        pointAt(control, server, row.directory);
        control.Connect();
        control.SendFile(localFile, name);
        control.Disconnect();

        QStringList expected = row.events;
        expected.replaceInStrings("%L", localFile);
        EXPECT_EQ(log.lines, expected);
        // remoteFolder is relative to the server's top folder on disk, so the row that sends to
        // "/up" looks for its file under "up".
        EXPECT_EQ(readFile(server.file(QDir(row.remoteFolder).filePath(name))), bytes);
    }
}

// One connection carries all six uploads, so this also covers calling SendFile again without a new
// Connect. The sizes lie on both sides of the 100-byte block edge.
TEST(FTPTransfer, UploadsEveryByteOfFilesOfAnySize) {
    FtpServer server;
    TempFolder local;
    FTPTransfer control;
    EventLog log(control);
    pointAt(control, server);
    control.Connect();
    for (const qsizetype size : {0, 1, 99, 100, 101, 5'000'000}) {
        SCOPED_TRACE(size);
        // Without this the count below would include the progress events of the earlier sizes.
        log.lines.clear();
        const QString name = QStringLiteral("s%1.bin").arg(size);
        const QByteArray bytes = randomBytes(size);
        writeFile(local.file(name), bytes);
        control.SendFile(local.file(name), name);
        EXPECT_EQ(readFile(server.file(name)), bytes);
        // Integer division counts the full blocks: 99 bytes give 0 events, 101 give 1 and
        // 5,000,000 give 50,000.
        EXPECT_EQ(log.lines.filter("TransferInProgress").size(), size / 100);
        EXPECT_EQ(log.lines.mid(log.lines.size() - 2),
                  QStringList({"Transfered", "FileProcessed " + local.file(name)}));
    }
}

// SendFile is called even after Connect has failed, so those rows end with one more Error, the one
// for sending without a connection. The row with the unreadable file does connect; its single
// Error comes from SendFile, with neither Transfered nor FileProcessed after it.
TEST(FTPTransfer, FailuresEndWithTheRightEventsAndLeaveNoStrayFiles) {
    FtpServer server;
    TempFolder local;
    writeFile(local.file("a.jpg"), randomBytes(250));
    struct Row {
        const char *scenario;
        QString password;
        QString directory;
        QString localFile;
        QStringList events;
    };
    const Row rows[] = {
        {"wrong password",
         "wrong",
         "",
         local.file("a.jpg"),
         {"Connecting", "ConnectionFailed", "Error", "Error"}},
        // The directory steps still run, and fail, before the failed connection is told.
        {"wrong password, with a folder",
         "wrong",
         "up",
         local.file("a.jpg"),
         {"Connecting", "Status Getting FTP Directory...", "Status Set FTP Directory /up ...",
          "Error 903: Error changing directory.", "ConnectionFailed", "Error", "Error"}},
        // A folder that cannot be entered is a failed connection: nothing may land in the
        // login folder instead.
        {"missing folder",
         server.password(),
         "missing",
         local.file("a.jpg"),
         {"Connecting", "Status Getting FTP Directory...", "Status Set FTP Directory /missing ...",
          "Error 903: Error changing directory.", "ConnectionFailed", "Error"}},
        {"unreadable local file",
         server.password(),
         "",
         local.file("absent.jpg"),
         {"Connecting", "Connected", "Error"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        FTPTransfer control;
        EventLog log(control);
        pointAt(control, server, row.directory);
        // Replaces the right password that pointAt has just set, and must come before Connect,
        // which logs in with it.
        control.setPassword(row.password);
        control.Connect();
        control.SendFile(row.localFile, "a.jpg");
        EXPECT_EQ(log.shape(), row.events) << log.lines.join(" | ").toStdString();
        // No row is meant to upload anything, so one remote name serves them all. A file found
        // here means that an upload went ahead after a failure.
        EXPECT_FALSE(QFile::exists(server.file("a.jpg")));
    }
}

TEST(FTPTransfer, ErrorTextsSayWhatWentWrong) {
    FtpServer server;
    TempFolder local;
    writeFile(local.file("a.jpg"), "x");
    FTPTransfer control;
    EventLog log(control);
    pointAt(control, server);

    control.SendFile(local.file("a.jpg"), "a.jpg"); // no Connect
    // No connection is open here either, yet the text must name the missing local file.
    control.SendFile(local.file("absent.jpg"), "b.jpg");
    control.setPassword("wrong");
    control.Connect();
    const QStringList errors = log.lines.filter(QRegularExpression("^Error "));
    // An ASSERT, because the lines below index three entries.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].contains("no open FTP connection")) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains("absent.jpg")) << errors[1].toStdString();
    EXPECT_TRUE(errors[2].contains("login request was denied")) << errors[2].toStdString();
    // 530 is the FTP reply code for a login that was not accepted; it has to reach the text along
    // with the words.
    EXPECT_TRUE(errors[2].contains("530")) << errors[2].toStdString();
    // The password is the word "wrong" itself, so a message that used this word in any other sense
    // would fail here too.
    for (const QString &line : log.lines)
        EXPECT_FALSE(line.contains("wrong")) << "the password shows in " << line.toStdString();
}

// The server cuts the connection after 200,000 of 2,000,000 bytes. FileProcessed is still raised
// last for an upload that broke off, so it is Transfered that tells success from failure.
TEST(FTPTransfer, ServerDroppingMidTransferIsAnErrorNotASuccess) {
    FtpServer::Options options;
    options.dropAfterBytes = 200'000;
    FtpServer server(options);
    TempFolder local;
    const QByteArray bytes = randomBytes(2'000'000);
    writeFile(local.file("big.bin"), bytes);

    FTPTransfer control;
    EventLog log(control);
    pointAt(control, server);
    control.Connect();
    control.SendFile(local.file("big.bin"), "big.bin");

    EXPECT_FALSE(log.lines.contains("Transfered"));
    // The next check indexes the line before the last, so a short log has to end the test here.
    ASSERT_GE(log.lines.size(), 3);
    EXPECT_TRUE(log.lines[log.lines.size() - 2].startsWith("Error The connection"))
        << log.lines[log.lines.size() - 2].toStdString();
    EXPECT_EQ(log.lines.last(), "FileProcessed " + local.file("big.bin"));
    // The local source must come through the failed upload unchanged.
    EXPECT_EQ(readFile(local.file("big.bin")), bytes);
}

TEST(FTPTransfer, DisconnectFromAnEventHandlerStopsTheUpload) {
    FtpServer server;
    TempFolder local;
    writeFile(local.file("c.bin"), randomBytes(1000));
    FTPTransfer control;
    EventLog log(control);
    pointAt(control, server);
    // Qt calls slots in the order they were connected and the log was connected first, so the line
    // for 30 is recorded before the Disconnected line that this handler causes.
    QObject::connect(&control, &FTPTransfer::TransferInProgress,
                     [&control](std::int16_t value, std::int32_t, std::int32_t) {
                         // With 1000 bytes in blocks of 100, the value 30 comes after the third
                         // block. Disconnect then runs while SendFile is still on the stack, and
                         // SendFile must stop there and end with Error and FileProcessed, not
                         // Transfered.
                         if (value == 30) control.Disconnect();
                     });
    control.Connect();
    control.SendFile(local.file("c.bin"), "c.bin");
    // The mid(1) drops the leading Connecting line.
    EXPECT_EQ(log.shape().mid(1),
              QStringList({"Connected", "TransferInProgress 10 100 1000",
                           "TransferInProgress 20 200 1000", "TransferInProgress 30 300 1000",
                           "Disconnected", "Error", "FileProcessed " + local.file("c.bin")}));
    log.lines.clear();
    control.Disconnect(); // without a connection
    EXPECT_EQ(log.lines, QStringList({"Disconnected"}));
}

// The member numbers are written out as literals, so renumbering a member fails here, as it would
// break a host that calls by number.
TEST(FTPTransfer, AnswersByMemberNumber) {
    FtpServer server;
    TempFolder local;
    writeFile(local.file("d.jpg"), "dispatch");
    FTPTransfer control;
    com::Dispatch &dispatch = control;
    auto put = [&](com::DispId member, const QVariant &value) {
        QVariantList arguments{value};
        dispatch.invoke(member, com::InvokeKind::PropertyPut, arguments);
    };
    auto get = [&](com::DispId member) {
        QVariantList none;
        return dispatch.invoke(member, com::InvokeKind::PropertyGet, none);
    };
    // These are the same five values that pointAt sets, given by number.
    put(0x68030004, server.host());
    // Ports above 32767 travel as negative 16-bit values, as they do in the hosts.
    put(0x68030003, static_cast<std::int16_t>(server.port()));
    put(0x68030002, server.user());
    put(0x68030001, server.password());
    put(0x68030000, QString());
    EXPECT_EQ(get(0x68030004).toString(), server.host());
    EXPECT_EQ(get(0x68030002).toString(), server.user());

    // 70000 does not fit the 16-bit port and must be refused with Overflow, not cut down to 4464.
    QVariantList tooBig{70000};
    EXPECT_THROW(
        {
            try {
                dispatch.invoke(0x68030003, com::InvokeKind::PropertyPut, tooBig);
            } catch (const basic::RuntimeError &error) {
                EXPECT_EQ(error.number(), basic::ErrOverflow);
                // Thrown again so that the outer EXPECT_THROW still sees the exception after its
                // number has been checked.
                throw;
            }
        },
        basic::RuntimeError);
    QVariantList none;
    EXPECT_THROW(dispatch.invoke(0x60030099, com::InvokeKind::Method, none), basic::RuntimeError);
    // 0x60030008 is the upload call, which needs a local file and a remote name, so an empty
    // argument list must throw.
    EXPECT_THROW(dispatch.invoke(0x60030008, com::InvokeKind::Method, none), basic::RuntimeError);

    EventLog log(control);
    // 0x60030007 connects and 0x60030006, further down, disconnects. The upload between them takes
    // its arguments in the same order as SendFile.
    dispatch.invoke(0x60030007, com::InvokeKind::Method, none);
    QVariantList files{local.file("d.jpg"), QStringLiteral("d.jpg")};
    dispatch.invoke(0x60030008, com::InvokeKind::Method, files);
    dispatch.invoke(0x60030006, com::InvokeKind::Method, none);
    EXPECT_EQ(log.lines, QStringList({"Connecting", "Connected", "Transfered",
                                      "FileProcessed " + local.file("d.jpg"), "Disconnected"}));
    EXPECT_EQ(readFile(server.file("d.jpg")), "dispatch");
}

TEST(Fenmora, RegistersAndMakesItsControlThroughTheFourExports) {
    // The library this test program was linked with.
    const QString library = com::libraryFileOf(&FTPTransfer::staticMetaObject);
    // Ends the test before registration is tried on a library with another name.
    ASSERT_TRUE(library.endsWith("libFenmora.so")) << library.toStdString();
    testing_support::expectRegistrationRoundTrip(library, {"Fenmora.FTPTransfer"});
}
