// The serial control against simulated modems on pseudo-terminals.
#include "platform/serial/CommControl.h"

#include "platform/settings/SettingsStore.h"
#include "tests/support/ModemPairProcess.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using serial::CommControl;

// Gathers input until want appears or five seconds pass, and returns whatever came. The result may
// hold more than want, or lack it after a timeout, so a caller that depends on the text has to
// check it.
QByteArray readUntil(CommControl &port, const QByteArray &want) {
    QByteArray got;
    testing_support::waitUntil(
        [&] {
            got += port.Input();
            return got.contains(want);
        },
        5000);
    return got;
}

// Returns void because gtest's ASSERT macros require it; a failed one leaves this helper, not the
// test that called it.
void open(CommControl &port, int number) {
    ASSERT_TRUE(port.setCommPort(number));
    ASSERT_TRUE(port.setSettings("57600,n,8,1"));
    ASSERT_TRUE(port.setPortOpen(true)) << port.lastError().toStdString();
}

// All rows run on one control, so a refused row is measured against the last accepted one: after
// "115200,n,8,1.5", the refused "57600,,8,1" must still leave "115200,n,8,1.5" in Settings().
TEST(CommControl, LineSettingsAreCheckedAndABadOneKeepsThePrevious) {
    CommControl port;
    struct Row {
        QString text;
        bool accepted;
    } const rows[] = {
        {"57600,n,7,1", true},    {"2400,e,8,1", true},   {"9600,O,8,2", true},
        {"115200,n,8,1.5", true}, {"57600,,8,1", false},  {"57600,n,8,", false},
        {"abc,n,8,1", false},     {"57600,n,9,1", false}, {"57600,n,8", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        const QString before = port.Settings();
        EXPECT_EQ(port.setSettings(r.text), r.accepted);
        EXPECT_EQ(port.Settings(), r.accepted ? r.text : before);
    }
}

// Walks up the order of precedence: the default for port 4 is ttyS3 (one less than the number), a
// saved setting replaces it, and an environment variable wins over the setting.
TEST(CommControl, PortNumbersNameDevices) {
    EXPECT_EQ(serial::devicePathOf(4), "/dev/ttyS3");
    settings::saveSetting("MORVANEL", "Serial", "COM4", "/dev/ttyUSB0");
    EXPECT_EQ(serial::devicePathOf(4), "/dev/ttyUSB0");
    qputenv("MORVANEL_SERIAL_COM4", "/dev/pts/99");
    EXPECT_EQ(serial::devicePathOf(4), "/dev/pts/99");
    qunsetenv("MORVANEL_SERIAL_COM4");
    settings::deleteSetting("MORVANEL", "Serial", "COM4");

    CommControl port;
    EXPECT_FALSE(port.setCommPort(0));
    EXPECT_FALSE(port.setCommPort(256));
    qputenv("MORVANEL_SERIAL_COM9", "/nonexistent/tty");
    // Choosing a port whose device does not exist succeeds; the failure shows when the port is
    // opened.
    ASSERT_TRUE(port.setCommPort(9));
    EXPECT_FALSE(port.setPortOpen(true));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(port.lastError().isEmpty());
    port.Output("AT\r"); // a closed port sends nothing and does not fail
    qunsetenv("MORVANEL_SERIAL_COM9");
}

TEST(CommControl, RingsOnlyInCommandStateAndBytesArriveWhole) {
    testing_support::ModemPairProcess modems({"--ring-interval-ms", "150"}, {"5550101", "5550102"},
                                             testing_support::ComPorts::Assign);
    CommControl caller, called;
    open(caller, 1);
    open(called, 2);
    std::vector<int> callerEvents, calledEvents;
    QObject::connect(&caller, &CommControl::OnComm,
                     [&] { callerEvents.push_back(caller.CommEvent()); });
    QObject::connect(&called, &CommControl::OnComm,
                     [&] { calledEvents.push_back(called.CommEvent()); });

    caller.Output("ATDT 5550102\r\n");
    // Two rings are awaited, not one, to show that ringing repeats while the call goes unanswered.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] {
            return std::count(calledEvents.begin(), calledEvents.end(), serial::comEvRing) >= 2;
        },
        5000));
    EXPECT_NE(std::find(callerEvents.begin(), callerEvents.end(), serial::comEvSend),
              callerEvents.end());
    called.Output("ATA\r\n");
    readUntil(called, "CONNECT");
    readUntil(caller, "CONNECT 57600\r\n");
    // readUntil stops at the word CONNECT, so the rest of that line may still be buffered. It is
    // dropped here so that the comparison below starts at the file's first byte.
    called.clearInBuffer();
    // The rings from before the answer are forgotten, so the count of zero further down covers the
    // file transfer alone.
    calledEvents.clear();

    QByteArray file;
    // Since 7 and 256 share no factor, the bytes run through all 256 values before repeating,
    // control characters included; i = 37 gives 259, stored as 3.
    for (int i = 0; i < 3000; ++i)
        file += char(i * 7);
    // The same text a modem sends for a ring, now as plain data on an open connection.
    file += "\r\nRING\r\n";
    caller.Output(file);
    called.InputLen = 1;
    QByteArray got;
    testing_support::waitUntil(
        [&] {
            // Drains the buffer whatever amount one Input() call hands over, and the test is done
            // at 3008 bytes: 3000 from the loop and 8 from the ring text.
            while (called.InBufferCount() > 0)
                got += called.Input();
            return got.size() >= file.size();
        },
        5000);
    EXPECT_EQ(got, file);
    EXPECT_EQ(std::count(calledEvents.begin(), calledEvents.end(), serial::comEvRing), 0)
        << "a file's bytes never ring";

    caller.setPortOpen(false); // the hang-up
    EXPECT_TRUE(readUntil(called, "NO CARRIER").contains("NO CARRIER"));
    ASSERT_TRUE(caller.setPortOpen(true)) << "a pseudo-terminal reopens at once";
}

// The link window's handler lets events run, so a send may be reported inside a receive: the
// handlers after it are still told of the receive.
TEST(CommControl, EveryHandlerOfAnEventReadsThatEvent) {
    testing_support::ModemPairProcess modems({}, {"5550101", "5550102"},
                                             testing_support::ComPorts::Assign);
    CommControl port;
    open(port, 1);
    bool sentInside = false;
    int seenAfter = 0;
    QObject::connect(&port, &CommControl::OnComm, [&] {
        // Acts on the first receive and ignores every event once the inner send has been seen.
        if (sentInside || port.CommEvent() != serial::comEvReceive) return;
        bool sent = false;
        // A second, temporary handler notices the send event while the outer receive event is
        // still being delivered. It captures a local by reference, so it is disconnected before
        // this handler returns.
        const auto watch = QObject::connect(&port, &CommControl::OnComm, [&] {
            sent = sent || port.CommEvent() == serial::comEvSend;
        });
        port.Output("AT\r\n");
        testing_support::waitUntil([&] { return sent; }, 5000);
        QObject::disconnect(watch);
        sentInside = true;
    });
    // Qt calls handlers in the order they were connected, so this one hears the outer receive
    // after the handler above has finished. The inner send also reaches it, but sentInside is
    // still false then and it is skipped. The first value recorded must therefore be the receive,
    // not the later send.
    QObject::connect(&port, &CommControl::OnComm, [&] {
        if (sentInside && seenAfter == 0) seenAfter = port.CommEvent();
    });
    port.Output("AT\r\n");
    ASSERT_TRUE(testing_support::waitUntil([&] { return seenAfter != 0; }, 5000));
    EXPECT_EQ(seenAfter, serial::comEvReceive);
}

TEST(CommControl, AWaitInsideTheRingHandlerSeesTheBytesThatFollow) {
    testing_support::ModemPairProcess modems({"--ring-interval-ms", "150"}, {"5550101", "5550102"},
                                             testing_support::ComPorts::Assign);
    CommControl caller, called;
    open(caller, 1);
    open(called, 2);
    called.InputLen = 1;
    bool connected = false;
    QObject::connect(&called, &CommControl::OnComm, [&] {
        // The ring may repeat before the call is up; once connected is true, further rings are
        // ignored.
        if (called.CommEvent() != serial::comEvRing || connected) return;
        called.Output("ATA\r\n");
        // The answer is awaited here, inside the handler, as the link window does.
        QByteArray line;
        // This wait runs inside the delivery of the ring event, so it succeeds only if the control
        // goes on filling its input buffer while a handler has not yet returned.
        testing_support::waitUntil(
            [&] {
                while (called.InBufferCount() > 0)
                    line += called.Input();
                return line.contains("CONNECT");
            },
            5000);
        connected = line.contains("CONNECT");
    });
    caller.Output("ATDT 5550102\r\n");
    EXPECT_TRUE(testing_support::waitUntil([&] { return connected; }, 5000));
}

} // namespace
