// The calling side against what a modem or a far side may answer: dial results, a far side
// that stalls in a block, refuses a name or falls silent; and the port settings text.
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/monitor/remote/RemoteFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using remotetest::Modems;
using remotetest::Monitor;
using testing_support::readFile;
using testing_support::writeFile;

// Each row starts its own modem pair with the row's options, so the modem itself gives the dial
// result. MakeCall returns only when the dial is over, which is why status, box and window are
// checked straight after it, with no further waiting.
TEST(RemoteDial, ModemResultsEndTheCallWithTheirOwnWords) {
    struct Row {
        QStringList options;
        QString status;
        QString box; // "" for none
    } const rows[] = {
        {{"--dial-result", "BUSY"}, "Phone Busy.", "Phone is Busy..."},
        {{"--dial-result", "NO DIALTONE"}, "No Dialtone.", "No Dialtone, check your modem cable."},
        {{"--dial-result", "NO CARRIER"}, "No Carrier", ""},
        {{"--dial-result", "BUSY", "--cr-only"}, "Phone Busy.", "Phone is Busy..."},
        // Not understood: the wait goes on until the user closes the window.
        {{"--dial-result", "NO ANSWER"}, "Disconnected.", ""},
    };
    // Numbers the application names, Dial1 to Dial5, so that each row has a settings tree of its
    // own and reads nothing stored for the row before.
    int application = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.options.join(' ').toStdString());
        ui::DialogSeam::clear();
        // The answer has to be in place before the dial, because the box comes up inside MakeCall,
        // where the test has no chance to act. The clear before it keeps lastShown() from
        // reporting an earlier row's box: the NO CARRIER row expects none right after a row that
        // shows one.
        ui::DialogSeam::push(ui::vbOK);
        Modems modems(r.options);
        Monitor a(QStringLiteral("Dial%1").arg(++application), 0);
        a.load();
        a.remote().show();
        // The user closes the window once the modem has answered the dial.
        if (r.status == "Disconnected.")
            QObject::connect(a.remote().Modem, &serial::CommControl::OnComm, &a.remote(), [&] {
                // Runs while MakeCall below is still on the stack: hiding the window is what ends
                // its wait, and the status then becomes "Disconnected."
                if (a.remote().Modem->CommEvent() == serial::comEvReceive) a.remote().hide();
            });
        // The dial's wait has no limit of its own: should the modem's reply be lost, the
        // user closes the window, and the test says so rather than waiting for CTest.
        QTimer userGivesUp;
        // Lives in the loop body, so a row that ends within its 20 seconds destroys the timer and
        // the failure is never reported. It is declared after the monitor and therefore goes
        // before the window its handler uses.
        userGivesUp.setSingleShot(true);
        QObject::connect(&userGivesUp, &QTimer::timeout, &a.remote(), [&] {
            ADD_FAILURE() << "no reply to the dial; status " << a.status().toStdString();
            a.remote().hide();
        });
        userGivesUp.start(20000);
        a.remote().MakeCall("555-0102");
        EXPECT_EQ(a.status(), r.status);
        const auto box = ui::DialogSeam::lastShown();
        // A null QString equals an empty one, so "" in the table matches the case where no box was
        // shown.
        EXPECT_EQ(box ? box->text : QString(), r.box);
        if (box) {
            EXPECT_EQ(box->title, "Morvanel Nidora");
        }
        EXPECT_FALSE(a.remote().isVisible());
        EXPECT_FALSE(a.remote().callInProgress());
        // A failed dial ends the call and hides the window but keeps the port open.
        EXPECT_TRUE(a.remote().Modem->PortOpen());
    }
}

TEST(RemoteDial, PortSettingsTextFromTheStoredValues) {
    qputenv("MORVANEL_SERIAL_COM4", "/nonexistent/tty");
    qputenv("MORVANEL_SERIAL_COM3", "/nonexistent/tty");
    // The settings text reads speed, parity, data bits, stop bits. The rows show the stored forms:
    // SPEED may be the rate itself ("2400") or a position (" 5" gives 115200), while the others
    // are positions, so PARITY 2 is e, DATABITS 1 is 8 and STOPBITS 0 is 1. COM counts from zero:
    // a stored 2 means port 3.
    struct Row {
        std::vector<std::pair<QString, QString>> stored;
        QString settings;
        int commPort;
    } const rows[] = {
        {{}, "57600,n,8,1", 4},
        {{{"SPEED", "2400"}, {"PARITY", "2"}, {"DATABITS", "1"}, {"STOPBITS", "0"}, {"COM", "2"}},
         "2400,e,8,1",
         3},
        {{{"SPEED", " 5"}, {"PARITY", " 1"}, {"DATABITS", " 0"}, {"STOPBITS", " 1"}},
         "115200,o,7,2",
         4},
        // No parity field, or no stop bits: refused, the settings before stay.
        {{{"PARITY", "3"}}, "9600,n,8,1", 4},
        {{{"STOPBITS", "-1"}}, "9600,n,8,1", 4},
    };
    int application = 0;
    for (const auto &r : rows) {
        monitor::RemoteHost host;
        host.application = QStringLiteral("Settings%1").arg(++application);
        // Serves only to write settings under the host's application name. It is never loaded, so
        // it has no window and its destructor has nothing to unload.
        Monitor store(host.application, 3);
        store.set("MODEM", "COM", "3");
        for (const auto &[key, value] : r.stored)
            store.set("MODEM", key, value);
        // A new window for each row, so that "9600,n,8,1" in the refused rows is what the control
        // held before InitializeComm and not the result of the previous row.
        monitor::Remote remote(host);
        remote.InitializeComm();
        EXPECT_EQ(remote.Modem->Settings(), r.settings);
        EXPECT_EQ(remote.Modem->CommPort(), r.commPort);
        EXPECT_FALSE(remote.AutoAnswer) << "answering is off until the user turns it on";
    }
    qunsetenv("MORVANEL_SERIAL_COM4");
    qunsetenv("MORVANEL_SERIAL_COM3");
}

// A far side played by the test on the called modem's port, in a thread of its own.
class Peer {
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    explicit Peer(const QString &path)
        : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY)) {}
    ~Peer() { ::close(fd_); }
    // One write may take only part of the bytes, so the loop goes on from where the last one
    // stopped. An error ends the sending without a report; the script then notices only through a
    // later expect.
    void send(const QByteArray &bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0) return;
            at += n;
        }
    }
    // Reads until want has come, and drops everything up to its end.
    bool expect(const QByteArray &want, std::chrono::milliseconds limit = 10s) {
        // The limit is measured on the real clock, not on the shifted one the window is given, so
        // hurrying the window does not shorten the peer's own waits.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!received_.contains(want)) {
            // Looked at only while want is missing, so bytes already received count even with no
            // time left. On a time-out received_ stays as it is, and a repeated call for the same
            // text carries on with what has come so far; hurryUntil relies on this.
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{fd_, POLLIN, 0};
            // Waits in steps of 20 ms, so that the read below is reached only when poll reports
            // something and the deadline is checked even when the line is silent.
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) received_.append(buffer, n);
        }
        // The consumed part is kept before it is cut off, as both lines look up the same position.
        // With "abCOMMAND>xy" received and "COMMAND>" wanted, everything_ gains "abCOMMAND>" and
        // "xy" is left for the next expect.
        everything_ += received_.left(received_.indexOf(want) + want.size());
        received_.remove(0, received_.indexOf(want) + want.size());
        return true;
    }
    // Consumed bytes followed by those still waiting: the whole stream in order of arrival.
    // Nothing here is locked, so the tests call it only after joining the thread that reads.
    QByteArray everything() const { return everything_ + received_; }

    // Answers the call and plays a server up to the listing after the first snapshot.
    void answerAndList() {
        // A fixed script: each answer goes out after the text it replies to, and the results of
        // expect are not looked at, so a caller that strays from the script costs up to 10 seconds
        // a step.
        expect("RING");
        send("ATA\r");
        expect("CONNECT");
        send("\r\nWEBCAM MORVANEL SERVER ENGINE\r\nCOMMAND>");
        expect("VER\r");
        send("\r\nPeer Build:1\r\nCOMMAND>");
        list();
        // Matches whatever command comes next by its carriage return alone and turns it down; the
        // caller is expected to go on regardless.
        expect("\r");
        send("\r\nInvalid Command! \r\nCOMMAND>");
        expect("GETLIVE\r");
        send("\r\nCOMMAND>");
        list();
        expect("\r");
        send("\r\nInvalid Command! \r\nCOMMAND>");
    }
    void list() {
        expect("DIR\r");
        send("\r\nf.jpg\r-END OF DIR-\r\r\nCOMMAND>");
    }

private:
    int fd_;
    QByteArray received_;
    QByteArray everything_;
};

// How much of the caption strip is ink: the text printed on it, as the screen shows it.
int captionInk(monitor::Remote &remote) {
    // The bottom right pixel is taken as the background, so this holds only while no text reaches
    // that corner. Every pixel of another colour counts as one, including the softened edges of
    // letters.
    const QImage shown = remote.CaptionPicture->grab().toImage();
    const QRgb background = shown.pixel(shown.width() - 1, shown.height() - 1);
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ink += shown.pixel(x, y) != background;
    return ink;
}

TEST(RemoteWindow, TheCaptionShowsFromTheFirstShow) {
    Modems modems;
    Monitor a{"CaptionA", 0};
    a.load();
    a.remote().show();
    QCoreApplication::processEvents();
    EXPECT_GT(captionInk(a.remote()), 50) << "\"Remote Webcam\" is printed on the strip";
}

// Where each control of the window stands, in the window: "x,y widthxheight".
std::vector<std::string> layoutOf(monitor::Remote &remote) {
    // Positions are mapped to the window because a control's own position is relative to its
    // parent, and would not show that the parent had moved.
    std::vector<std::string> places;
    for (QWidget *control : std::initializer_list<QWidget *>{
             remote.CaptionToolbar, remote.CaptionPicture, remote.MasterControls, remote.ImageIndex,
             remote.Projector, remote.ModemStatus, remote.FileTransfer}) {
        const QPoint at = control->mapTo(&remote, QPoint(0, 0));
        places.push_back(QStringLiteral("%1,%2 %3x%4")
                             .arg(at.x())
                             .arg(at.y())
                             .arg(control->width())
                             .arg(control->height())
                             .toStdString());
    }
    return places;
}

TEST(RemoteWindow, EveryShowAndResizeLaysTheWindowOutAsTheFirstShowDid) {
    Modems modems;
    Monitor a{"LayoutA", 0};
    a.load();
    monitor::Remote &window = a.remote();
    window.show();
    QCoreApplication::processEvents();
    const QSize size = window.size();
    const std::vector<std::string> first = layoutOf(window);
    // Each round hides and shows the window, makes it 60 by 40 larger and brings it back. Events
    // are processed after each resize so that the larger layout really takes place before it is
    // undone. The comparison is always with the first layout, so even a shift of one pixel per
    // round fails in round 1 and cannot add up unseen.
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        window.hide();
        window.show();
        window.resize(size + QSize(60, 40));
        QCoreApplication::processEvents();
        window.resize(size);
        QCoreApplication::processEvents();
        ASSERT_EQ(layoutOf(window), first);
    }
    EXPECT_GT(captionInk(window), 50) << "the caption is still printed on the strip";
}

// Here the roles are turned round: the monitor on COM2 answers, and the test plays the caller on
// the other modem.
TEST(RemoteAnswer, VerTellsTheProgramsTitleAndRevision) {
    Modems modems{{"--ring-interval-ms", "100"}};
    Monitor b{"VerB", 1};
    b.set("MODEM", "AUTOANSWER", " 1");
    b.load();
    Peer caller(modems.path(0));
    std::atomic<bool> done = false;
    // The caller talks from a thread of its own, since its expects block while the window under
    // test needs this thread. The flag is set whether or not the call connected, so a failed call
    // ends the wait below as well.
    std::thread far([&] {
        caller.send("ATDT 555-0102\r");
        if (caller.expect("CONNECT") && caller.expect("COMMAND>")) {
            caller.send("VER\r");
            caller.expect("COMMAND>");
            caller.send("BYE\r");
            caller.expect("BYE");
        }
        done = true;
    });
    testing_support::waitUntil([&] { return done.load(); }, 30000);
    // Joined before everything() is read, because the peer's buffers belong to the far thread
    // until then.
    far.join();
    // 148 is the revision the fixture's host gives, and the title comes from the same host. The
    // match includes the line ends and the prompt, so extra text around the answer fails.
    EXPECT_TRUE(caller.everything().contains("\r\nMorvanel Nidora Build:148\r\nCOMMAND>"))
        << caller.everything().toStdString();
}

// The window calls from the test's thread while peer_ plays the far side in peerThread_. Each test
// starts that thread before MakeCall, as the call does not return until the script has been played
// far enough.
class RemotePeer : public ::testing::Test {
protected:
    void SetUp() override {
        ui::DialogSeam::clear();
        previousFolder_ = QDir::currentPath();
        // The current folder is changed before the window is loaded, and the old picture is put
        // there, so a test can tell whether a failed transfer touched temp.jpg or left another
        // file beside it.
        QDir::setCurrent(workFolder_.path());
        writeFile(workFolder_.file("temp.jpg"), "the picture before");
        a.load();
        a.remote().show();
    }
    void TearDown() override {
        // Also reached when a test stops early at an ASSERT. Destroying a thread that is still
        // joinable would end the whole process, and the thread uses members that go away after
        // this.
        if (peerThread_.joinable()) peerThread_.join();
        QDir::setCurrent(previousFolder_);
    }
    // Lets the calling side's clock run ahead until the far side has seen want.
    void hurryUntil(const QByteArray &want) {
        // Every 50 ms of silence moves the window's clock on by 2 seconds, so a limit of 60
        // seconds would pass after 30 rounds, about 1.5 seconds of real time. The offset is atomic
        // because the window reads it in the other thread.
        while (!peer_.expect(want, 50ms))
            *a.clockOffsetMs += 2000;
    }

    // The order of the members matters: the modems must be running before the monitor and the peer
    // can use their ports, and they are destroyed after both.
    Modems modems{{"--ring-interval-ms", "100"}};
    Monitor a{"PeerA", 0};
    Peer peer_{modems.path(1)};
    std::thread peerThread_;
    testing_support::TempFolder workFolder_;
    QString previousFolder_;
};

TEST_F(RemotePeer, AStalledLastBlockIsHaltedAndKeepsThePictureBefore) {
    peerThread_ = std::thread([this] {
        peer_.answerAndList();
        peer_.expect("GET f.jpg\r");
        // Announces 3000 bytes in 3 blocks: two full ones of 1024 and a last one of 952, of which
        // only 500 are sent below.
        peer_.send("\r\n3000\r\n3\r\nSENDBLOCK");
        for (int block = 1; block <= 2; ++block) {
            peer_.expect("YES\r");
            peer_.send(QByteArray(1024, char(block)) + "\r\nSENDBLOCK");
        }
        peer_.expect("YES\r");
        peer_.send(QByteArray(500, 'x')); // 452 bytes of the file never come
        hurryUntil("ABORT\r");
        peer_.send("\r\nABORTED\r\nCOMMAND>");
        peer_.list();
    });
    ui::DialogSeam::push(ui::vbOK);
    a.remote().MakeCall("5550102");
    peerThread_.join();
    const auto box = ui::DialogSeam::lastShown();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "Transmission Halted.");
    EXPECT_EQ(readFile(workFolder_.file("temp.jpg")), "the picture before");
    // No partly received file is left behind under another name either.
    EXPECT_EQ(QDir(workFolder_.path()).entryList(QDir::Files), QStringList("temp.jpg"));
    EXPECT_TRUE(a.remote().callInProgress()) << "the call itself goes on";
    a.remote().CaptionToolbar->click("close");
}

TEST_F(RemotePeer, ARefusedNameEndsTheRequestAndSilenceEndsTheCall) {
    peerThread_ = std::thread([this] {
        peer_.answerAndList();
        peer_.expect("GET f.jpg\r");
        peer_.send("\r\nINVALID FILENAME\r\nCOMMAND>");
        peer_.list();
        // Silent from here on, until the caller gives up.
        hurryUntil("NO CARRIER");
    });
    a.remote().MakeCall("5550102");
    EXPECT_EQ(readFile(workFolder_.file("temp.jpg")), "the picture before");
    EXPECT_EQ(a.status(), "1 Images in Archive") << "the list came back at once";
    // The far side lists one file, yet the list holds two entries, so the count in the status and
    // the size of the list differ by one.
    EXPECT_EQ(a.list().size(), 2);
    // The choice sends a request that is never answered, and the call is given up before this
    // returns: join below runs no events, so whatever is checked after it must already have
    // happened here.
    a.remote().ImageIndex->setListIndex(1);
    peerThread_.join();
    EXPECT_EQ(a.status(), "Disconnected.");
    EXPECT_FALSE(a.remote().isVisible());
    EXPECT_FALSE(a.remote().callInProgress());
    EXPECT_FALSE(peer_.everything().contains("ABORT"))
        << "nothing more was asked after the refusal";
}

} // namespace
