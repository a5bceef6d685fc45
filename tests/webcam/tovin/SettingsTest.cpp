// What the main window reads from the settings at load and writes back: the web server's
// port and switch, the device that connected, the stored numbers' forms.
#include "common/programsettings/ProgramSettings.h"
#include "common/systemtray/SystemTray.h"
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/WebcamSettings.h"
#include "webcam/webserver/WebServer.h"

#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <mutex>

using namespace tovin_tests;
using testing_support::waitUntil;

// Reading and judging are separate steps: the reader passes on an out-of-range number as it
// stands, so 70000 comes back as 70000 and IsPortNumber then refuses it.
TEST(WebcamSettings, WebPortIsTheStoredNumberOr8080) {
    // This has to precede the loop, which stores values under the same key.
    EXPECT_EQ(webcam::WebPortSetting(), 8080); // nothing stored yet
    struct Row {
        const char *stored;
        int port;
        bool isPort;
    };
    // The text is read as a number, leading space allowed: &H1F90 is hexadecimal for 8080, text
    // without a number gives 0, and 1e12 is held at the largest int. Zero still counts as a port,
    // since it lets the system choose one.
    const Row rows[] = {
        {"8081", 8081, true},    {" 8082", 8082, true},
        {"0", 0, true},          {"abc", 0, true},
        {"65535", 65535, true},  {"65536", 65536, false},
        {"70000", 70000, false}, {"-1", -1, false},
        {"&H1F90", 8080, true},  {"1e12", 2147483647, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QLatin1String(row.stored));
        EXPECT_EQ(webcam::WebPortSetting(), row.port);
        EXPECT_EQ(webcam::IsPortNumber(row.port), row.isPort);
    }
}

TEST_F(MasterTest, APortThatCannotBeOpenedLeavesTheServerOffAndSaysWhy) {
    // Another program holds this port on every interface.
    QTcpServer holder;
    // Port 0 makes the system pick a free port, and the holder keeps it until the test ends, so
    // the second row's load is bound to find it taken.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    struct Row {
        QString stored;
        QString named; // what the reason names
    };
    const Row rows[] = {
        {QStringLiteral("70000"), QStringLiteral("70000")},
        {QString::number(holder.serverPort()), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored.toStdString());
        // Stored before load(), because the port is taken from the settings as the window loads.
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), row.stored);
        webcam::Master &master = load();
        EXPECT_FALSE(master.www->Online());
        const ui::ToolbarButton &stream = master.MasterToolbar->button(QStringLiteral("stream"));
        EXPECT_EQ(stream.Value(), 0);
        EXPECT_TRUE(
            stream.ToolTipText().startsWith(QStringLiteral("The web server cannot listen")));
        EXPECT_TRUE(stream.ToolTipText().contains(row.named));
        // The next row needs a newly loaded window, or its port would not be read.
        unload();
    }
}

namespace {

// The lines the program writes to its terminal through Qt's messages, while it lives.
class TerminalLines {
public:
    // The list outlives each instance, so lines left by an earlier one are dropped before counting
    // starts.
    TerminalLines() {
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // the list through a static function. Messages are kept in the list and not passed on to
        // the previous handler.
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { lines() << text; });
    }
    ~TerminalLines() { qInstallMessageHandler(previous_); }
    // Counts lines, not occurrences: a line holding the text twice counts once.
    int containing(const QString &text) const {
        return static_cast<int>(lines().filter(text).size());
    }

private:
    static QStringList &lines() {
        static QStringList written;
        return written;
    }
    QtMessageHandler previous_;
};

// Every line of the panel's text shows: it wraps within the panel's width, and the panel is
// as tall as the wrapped text.
bool showsWhole(const QLabel &panel) {
    // The height of 100000 leaves the wrapped text free to grow downwards, so the result is the
    // height it really needs. A single word wider than the panel cannot be wrapped and shows up as
    // too great a width.
    const QRect room = panel.contentsRect();
    const QRect needed = panel.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                          Qt::TextWordWrap, panel.text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

TEST_F(MasterTest, AFailureToListenIsToldWholeOnceAndStaysUntilTheServerListens) {
    // Held by pointer so that the port can be given up in the middle of the test.
    auto holder = std::make_unique<QTcpServer>();
    ASSERT_TRUE(holder->listen(QHostAddress::Any, 0));
    const quint16 port = holder->serverPort();
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
    // Installed before load(), since the failure is reported while the window loads.
    TerminalLines terminal;
    webcam::Master &master = load();
    master.show(); // at its default size
    const QString cannotListen = QStringLiteral("The web server cannot listen");
    const ui::StatusPanel &status = master.MasterStatusBar->panel(QStringLiteral("status"));
    EXPECT_EQ(terminal.containing(cannotListen), 1);
    ASSERT_TRUE(status.Text().startsWith(cannotListen));
    const QString failure = status.Text();
    EXPECT_EQ(master.SystemTray->ToolTip(), failure);
    // The panel may get its final size only after events are processed, so the check is repeated
    // until it holds.
    ASSERT_TRUE(waitUntil([&] { return showsWhole(*status.label()); }));
    // The wrapped text covers none of the window's commands.
    const QWidget *lowest = master.OtherToolbar;
    // The toolbar's bottom edge is converted to window coordinates before it is compared with the
    // top of the status bar.
    EXPECT_LE(lowest->mapTo(&master, QPoint(0, lowest->height())).y(), master.MasterStatusBar->y());

    // It outlasts the status reset and the user's other commands.
    for (int tick = 0; tick < 3; ++tick)
        master.Status->fire();
    QTest::mouseClick(master.OtherToolbar->button(QStringLiteral("ftp")).widget(), Qt::LeftButton);
    EXPECT_EQ(status.Text(), failure);
    EXPECT_EQ(master.SystemTray->ToolTip(), failure);
    // Tried again while the port is still taken: not told a second time.
    ui::ToolbarButton &stream = master.MasterToolbar->button(QStringLiteral("stream"));
    // The click tries to listen and fails, so the button has to spring back to 0 instead of
    // showing a server that is not there.
    QTest::mouseClick(stream.widget(), Qt::LeftButton);
    EXPECT_EQ(stream.Value(), 0);
    EXPECT_EQ(status.Text(), failure);
    EXPECT_EQ(terminal.containing(cannotListen), 1);

    // Once the port is free, the server listens and the failure goes.
    holder.reset();
    QTest::mouseClick(stream.widget(), Qt::LeftButton);
    EXPECT_TRUE(master.www->Online());
    EXPECT_TRUE(listensOn(port));
    EXPECT_EQ(status.Text(), QString());
    EXPECT_EQ(master.SystemTray->ToolTip(), QStringLiteral("Ready"));
    // A status reset after the recovery must not bring the old failure back.
    master.Status->fire();
    EXPECT_EQ(status.Text(), QString());
    EXPECT_EQ(terminal.containing(cannotListen), 1);
    // The window is laid out as if the long text had never been there.
    const int contentHeight = master.MasterControls->height();
    // Laying the window out again must change nothing, which shows that clearing the text had
    // already given the height back to the controls.
    master.Form_Resize();
    EXPECT_EQ(master.MasterControls->height(), contentHeight);
}

// The comparison is case-sensitive, so YES and yes leave the server off just as No does.
TEST_F(MasterTest, WebServerListensOnlyWhenOnlineIsExactlyYes) {
    for (const char *online : {"Yes", "YES", "yes", "No"}) {
        SCOPED_TRACE(online);
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Online"), QLatin1String(online));
        webcam::Master &master = load();
        const bool on = QLatin1String(online) == QLatin1String("Yes");
        EXPECT_EQ(master.www->Online(), on);
        EXPECT_EQ(master.MasterToolbar->button(QStringLiteral("stream")).Value(), on ? 1 : 0);
        // The button records the choice for the next start and switches the server at once.
        const auto listeningPort = [&master] { return static_cast<quint16>(master.www->Port()); };
        // Noted while the server still listens, because the fixture's port 0 lets the system
        // choose anew at each start. The lambda asks again later for the same reason.
        const quint16 portBefore = on ? listeningPort() : 0;
        master.MasterToolbar->click(QStringLiteral("stream"));
        EXPECT_EQ(readSetting(QStringLiteral("WWW"), QStringLiteral("Online")),
                  on ? QStringLiteral("No") : QStringLiteral("Yes"));
        EXPECT_EQ(master.www->Online(), !on);
        if (on)
            EXPECT_FALSE(listensOn(portBefore));
        else
            EXPECT_TRUE(listensOn(listeningPort()));
        // A second click undoes the first, so the switch is tried in both directions whichever
        // state the row began in.
        master.MasterToolbar->click(QStringLiteral("stream"));
        EXPECT_EQ(master.www->Online(), on);
        unload();
    }
}

TEST_F(MasterTest, ConnectedDeviceIsTheNextStartsDevice) {
    webcam::Master &master = load();
    EXPECT_EQ(master.ConnectedDevice, QStringLiteral("VFW0"));
    for (const char *key : {"VFW000001", "SCR", "FEB000002"}) {
        SCOPED_TRACE(key);
        Q_EMIT master.Mira->DeviceConnected(QLatin1String(key));
        // The two halves are joined by a bar so that one comparison covers both. The second read
        // spells the names in lower case, so it also relies on lookups ignoring case, and its
        // default tells an id stored as empty from one not stored.
        const QString stored =
            programsettings::ReadSetting(QStringLiteral("VELSTRO"), QStringLiteral("Device"),
                                         QStringLiteral("System"), QString()) +
            QLatin1Char('|') +
            programsettings::ReadSetting(QStringLiteral("velstro"), QStringLiteral("device"),
                                         QStringLiteral("id"), QStringLiteral("<missing>"));
        // The first three characters are the system and the rest is the id: VFW000001 becomes
        // VFW|000001, and SCR becomes SCR| with an empty id. As SCR follows a device that has an
        // id, an old id left in the settings would be noticed.
        const QString expected =
            QLatin1String(key).left(3) + QLatin1Char('|') + QString(QLatin1String(key)).mid(3);
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(master.ConnectedDevice, QLatin1String(key));
    }
}

TEST_F(MasterTest, ScheduleAndSwitchesFollowTheirKeysAtLoad) {
    struct Row {
        const char *arun;
        const char *upload;
        bool running;
        bool uploading;
    };
    // Both switches are on for text that reads as the number 1, so a leading space or 1.0 will do.
    // Neither 2 nor yes turns the schedule on, and neither 0 nor yes the upload.
    const Row rows[] = {
        {" 1", "1", true, true},
        {"1.0", " 1", true, true},
        {"2", "0", false, false},
        {"yes", "yes", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.arun) + "/" + row.upload);
        writeSetting(QStringLiteral("PREF"), QStringLiteral("ARUN"), QLatin1String(row.arun));
        writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QLatin1String(row.upload));
        webcam::Master &master = load();
        EXPECT_EQ(master.scheduleRunning(), row.running);
        EXPECT_EQ(master.MasterTimer->Enabled(), row.running);
        EXPECT_EQ(master.OtherToolbar->button(QStringLiteral("timer")).Value(),
                  row.running ? 1 : 0);
        // A running schedule greys the "now" button, so it is expected to be the opposite of the
        // timer's state.
        EXPECT_EQ(master.OtherToolbar->button(QStringLiteral("now")).Enabled(), !row.running);
        EXPECT_EQ(master.OtherToolbar->button(QStringLiteral("ftp")).Value(),
                  row.uploading ? 1 : 0);
        // The keys are read at load, so the window must go before the next row's values can count.
        unload();
    }
}
