// Two link windows in one process, each on its own simulated modem: A calls B, B answers on
// its set ring, and A logs in, lists, snaps, fetches byte for byte and hangs up.
#include "common/programsettings/ProgramSettings.h"
#include "platform/serial/CommControl.h"
#include "platform/ui/DialogSeam.h"
#include "tests/monitor/remote/PullOutMidTransfer.h"
#include "tests/monitor/remote/RemoteFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using remotetest::Modems;
using remotetest::Monitor;
using testing_support::readFile;
using testing_support::waitUntil;
using testing_support::writeFile;

// Once the caller's file is under way, clicks the close button of `closing`'s link window (the
// caller's own or the far side's), once; the flag says whether it has.
std::shared_ptr<bool> closeOnceUnderWay(monitor::Remote &caller, monitor::Remote &closing,
                                        QObject &guard) {
    auto closed = std::make_shared<bool>(false);
    QObject::connect(caller.Modem, &serial::CommControl::OnComm, &guard,
                     [caller = &caller, closing = &closing, closed] {
                         if (*closed || caller->FileTransfer->value() <= 3) return;
                         *closed = true;
                         closing->CaptionToolbar->click("close");
                     });
    return closed;
}

class RemoteCall : public ::testing::Test {
protected:
    void SetUp() override {
        ui::DialogSeam::clear();
        previousFolder_ = QDir::currentPath();
        QDir::setCurrent(workFolder_.path());
        b.set("MODEM", "AUTOANSWER", " 1");
        b.set("MODEM", "RINGS", " 2");
    }
    void TearDown() override { QDir::setCurrent(previousFolder_); }

    // A dials B and runs its client's first exchange; B answers and serves.
    void call() {
        a.load();
        b.load();
        a.remote().show();
        a.remote().MakeCall("555-0102");
    }
    void hangUp() {
        a.remote().CaptionToolbar->click("close");
        // The far side hangs up on the caller's "BYE", long before its silence limit.
        EXPECT_TRUE(waitUntil([&] { return !b.remote().callInProgress(); }, 10000));
        EXPECT_FALSE(a.remote().isVisible());
        EXPECT_FALSE(b.remote().isVisible());
        EXPECT_FALSE(a.remote().callInProgress());
        EXPECT_TRUE(a.remote().Modem->PortOpen() && b.remote().Modem->PortOpen())
            << "each port is open again for the next call";
    }
    QByteArray received() const { return readFile(workFolder_.file("temp.jpg")); }
    void choose(const QString &name) {
        const int index = a.list().indexOf(name);
        ASSERT_GE(index, 0) << name.toStdString();
        a.remote().ImageIndex->setListIndex(index);
    }

    Modems modems{{"--ring-interval-ms", "150"}};
    Monitor a{"NidoraA", 0};
    Monitor b{"NidoraB", 1};
    testing_support::TempFolder workFolder_;
    QString previousFolder_;
};

TEST_F(RemoteCall, FilesArriveByteForByteAndTheCallEndsOnBothSides) {
    const qsizetype sizes[] = {1, 1023, 1024, 1025, 3000, 200000};
    std::map<QString, QByteArray> files;
    for (const qsizetype size : sizes) {
        const QString name = QStringLiteral("f%1.jpg").arg(size, 6, 10, QChar('0'));
        files[name] = testing_support::awkwardLinkBytes(size);
        writeFile(b.archive.file(name), files[name]);
    }
    writeFile(b.archive.file("notes.txt"), "not an image");

    call();
    EXPECT_EQ(b.remote().RingCount, 2) << "answered on the second ring";
    EXPECT_TRUE(b.remote().serverRunning());
    EXPECT_EQ(b.snapshots, 1) << "the client's first exchange asks for a snapshot";
    EXPECT_EQ(readFile(workFolder_.file("temp.jpg")), readFile(b.archive.file("snap0001.jpg")))
        << "and fetches the last listed image";
    EXPECT_EQ(a.list(),
              QStringList({"Take a Instant SnapShot", "f000001.jpg", "f001023.jpg", "f001024.jpg",
                           "f001025.jpg", "f003000.jpg", "f200000.jpg", "snap0001.jpg"}));
    EXPECT_EQ(a.status(), "7 Images in Archive");

    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        choose(name);
        EXPECT_EQ(received(), bytes);
        EXPECT_FALSE(a.remote().FileTransfer->isVisible());
        EXPECT_TRUE(a.remote().ImageIndex->isEnabled());
        EXPECT_EQ(QDir(workFolder_.path()).entryList(QDir::Files), QStringList("temp.jpg"))
            << "no half file left beside it";
    }
    EXPECT_EQ(b.status(), "Stand by");

    choose("Take a Instant SnapShot");
    EXPECT_EQ(b.snapshots, 2);
    EXPECT_TRUE(a.list().contains("snap0002.jpg")) << "the list is reloaded after a snapshot";

    hangUp();
}

TEST_F(RemoteCall, APasswordIsAskedAndAWrongOneAskedAgain) {
    b.set("MODEM", "ASKFORPASSWORD", " 1");
    programsettings::WriteProtectedSetting("NidoraB", "PREF", "PASSWORD", "Secret");
    writeFile(b.archive.file("one.jpg"), testing_support::awkwardLinkBytes(5000));
    ui::DialogSeam::push(QStringLiteral("wrong"));
    ui::DialogSeam::push(QStringLiteral("sECRET"));
    call();
    std::vector<QString> prompts;
    for (const auto &shown : ui::DialogSeam::shown())
        if (shown.kind == ui::DialogKind::InputBox) prompts.push_back(shown.text);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(a.status(), "2 Images in Archive") << "logged in with the password in other case";
    EXPECT_EQ(a.list().size(), 3);
    hangUp();
}

TEST_F(RemoteCall, NoPasswordGivenEndsTheCall) {
    b.set("MODEM", "ASKFORPASSWORD", " 1");
    programsettings::WriteProtectedSetting("NidoraB", "PREF", "PASSWORD", "Secret");
    ui::DialogSeam::pushCancel();
    call();
    EXPECT_FALSE(a.remote().isVisible());
    EXPECT_FALSE(a.remote().callInProgress());
    // The far side's silence limit never passes here: its modem says the caller has gone.
    EXPECT_TRUE(waitUntil([&] { return !b.remote().callInProgress(); }, 10000));
    EXPECT_EQ(b.status(), "Disconnected.");
    EXPECT_FALSE(b.remote().isVisible());
}

TEST_F(RemoteCall, SevenDataBitsChangeEveryHighByte) {
    Modems sevenBits({"--ring-interval-ms", "150", "--data-bits", "7"});
    a.set("MODEM", "DATABITS", " 0");
    b.set("MODEM", "DATABITS", " 0");
    QByteArray high;
    for (int i = 0; i < 2000; ++i)
        high += char(0x80 | (i % 128));
    writeFile(b.archive.file("high.jpg"), high);
    call();
    EXPECT_EQ(a.remote().Modem->Settings(), "57600,n,7,1");
    choose("high.jpg");
    QByteArray masked = high;
    for (char &c : masked)
        c = char(c & 0x7F);
    EXPECT_EQ(received(), masked) << "what a seven-bit line makes of the file";
    hangUp();
}

TEST_F(RemoteCall, ClosingTheWindowMidTransferEndsTheCallBeforeItGoes) {
    writeFile(b.archive.file("big.jpg"), testing_support::awkwardLinkBytes(200000));
    writeFile(b.archive.file("a.jpg"), "first");
    call();
    QPointer<monitor::Remote> caller = a.deletedOnClose();
    int blocksSeen = 0;
    QObject::connect(caller->Modem, &serial::CommControl::OnComm, caller, [&] {
        if (caller->FileTransfer->value() > 3 && blocksSeen++ == 0) caller->close();
    });
    caller->ImageIndex->setListIndex(caller->ImageIndex->findText("big.jpg"));
    // No event loop runs here: the deletion the window leaves for one once its last wait has
    // returned is carried out as the program's loop would.
    EXPECT_TRUE(waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return caller.isNull();
        },
        5000))
        << "gone once its wait ended";
    EXPECT_NE(readFile(workFolder_.file("temp.jpg")).size(), 200000);
    EXPECT_TRUE(waitUntil(
        [&] {
            *b.clockOffsetMs += 2000;
            return !b.remote().callInProgress();
        },
        10000));
}

TEST_F(RemoteCall, ADeviceGoneMidTransferEndsTheCallWithThePortClosed) {
    writeFile(b.archive.file("big.jpg"), testing_support::awkwardLinkBytes(200000));
    // The answering side tries its port again while its modem is away: the name it opens
    // goes with the modem, so it never opens a port another program's modem has been given.
    remotetest::DeviceLink bDevice(1);
    bDevice.pointAt(modems.path(1));
    call();
    ASSERT_TRUE(a.remote().callInProgress());
    remotetest::PullOutMidTransfer pullOut(a.remote(), "device", [&] {
        bDevice.remove();
        modems.end();
    });
    choose("big.jpg");
    EXPECT_FALSE(pullOut.waiting()) << "the transfer never started";
    EXPECT_EQ(a.status(), "Disconnected.");
    EXPECT_FALSE(a.remote().callInProgress());
    EXPECT_FALSE(a.remote().isVisible());
    EXPECT_FALSE(a.remote().Modem->PortOpen()) << "a port with no device stays closed";
    EXPECT_TRUE(waitUntil([&] { return !b.remote().callInProgress(); }, 10000));
    // The answering side may end its call before it next touches the gone device.
    EXPECT_TRUE(waitUntil([&] { return !b.remote().Modem->PortOpen(); }, 10000))
        << "the answering side's port with no device stays closed";
}

// The far side hangs up while this side waits for its user's next request, and while it
// fetches a file: either way the call ends here at once, with "Disconnected.", and the next
// call comes up as the first did. This side's own limit for a silent line never passes here.
TEST_F(RemoteCall, TheFarSidesHangUpEndsTheCallAtOnce) {
    writeFile(b.archive.file("big.jpg"), testing_support::awkwardLinkBytes(200000));
    enum class Doing { WaitingForTheUser, Fetching };
    struct Row {
        const char *scenario;
        Doing doing;
    } const rows[] = {
        {"waiting for the user: the far side's limit for a silent line passes",
         Doing::WaitingForTheUser},
        {"fetching a file: the far side's user closes the link window", Doing::Fetching},
    };
    a.load();
    b.load();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.scenario);
        a.remote().show();
        a.remote().MakeCall("555-0102");
        ASSERT_TRUE(a.remote().callInProgress());
        // Should the hang-up go unnoticed, the user closes the window, and the test says so.
        QObject guard;
        QTimer userGivesUp;
        userGivesUp.setSingleShot(true);
        QObject::connect(&userGivesUp, &QTimer::timeout, &guard, [&] {
            ADD_FAILURE() << "the call stayed up; status " << a.status().toStdString();
            a.remote().hide();
        });
        userGivesUp.start(20000);
        if (r.doing == Doing::WaitingForTheUser) {
            *b.clockOffsetMs += 31000;
            waitUntil([&] { return !a.remote().isVisible(); }, 30000);
        } else {
            closeOnceUnderWay(a.remote(), b.remote(), guard);
            choose("big.jpg");
        }
        EXPECT_EQ(a.status(), "Disconnected.");
        EXPECT_FALSE(a.remote().isVisible());
        EXPECT_FALSE(a.remote().callInProgress());
        EXPECT_TRUE(a.remote().Modem->PortOpen()) << "open for the next call";
        EXPECT_TRUE(waitUntil([&] { return !b.remote().callInProgress(); }, 10000));
    }
    a.remote().show();
    a.remote().MakeCall("555-0102");
    EXPECT_TRUE(a.list().contains("big.jpg"));
    hangUp();
}

// The caller closes its link window in the middle of a file, so its "BYE" goes to the transfer
// and only its modem's NO CARRIER tells the answering side that the call is over. Called again
// at once, the answering side takes the new call: a dead call kept up by the new call's rings
// would let them go unanswered until the caller's modem gives up.
TEST_F(RemoteCall, ACallerThatHangsUpMidTransferIsAnsweredWhenItCallsAgain) {
    Modems quickGiveUp({"--ring-interval-ms", "150", "--answer-timeout-ms", "15000"});
    writeFile(b.archive.file("big.jpg"), testing_support::awkwardLinkBytes(400000));
    call();
    ASSERT_TRUE(b.remote().serverRunning());
    QObject guard;
    const std::shared_ptr<bool> closed = closeOnceUnderWay(a.remote(), a.remote(), guard);
    choose("big.jpg");
    ASSERT_TRUE(*closed) << "the transfer was over before the window was closed";
    EXPECT_FALSE(a.remote().callInProgress());

    a.remote().show();
    a.remote().MakeCall("555-0102");
    EXPECT_TRUE(a.remote().callInProgress()) << "status " << a.status().toStdString();
    EXPECT_TRUE(a.list().contains("big.jpg"));
    hangUp();
}

TEST_F(RemoteCall, OneCallAtATime) {
    writeFile(b.archive.file("a.jpg"), "first");
    call();
    const QString status = a.status();
    a.remote().MakeCall("555-0102");
    EXPECT_EQ(a.status(), status) << "a second call during the call starts nothing";
    a.remote().setCloseButtonDropDown(true);
    a.remote().CaptionToolbar->clickMenu("close", 2);
    EXPECT_FALSE(a.remote().serverRunning()) << "nor does the Server entry";
    hangUp();
}

TEST_F(RemoteCall, RingsGoUnansweredUntilAnsweringIsTurnedOn) {
    Modems quickGiveUp({"--ring-interval-ms", "100", "--answer-timeout-ms", "700"});
    b.set("MODEM", "AUTOANSWER", "");
    call();
    EXPECT_EQ(a.status(), "No Carrier");
    EXPECT_EQ(b.remote().RingCount, 0);
    EXPECT_EQ(b.status(), "");
    EXPECT_FALSE(b.remote().isVisible());
}

} // namespace
