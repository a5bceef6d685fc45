// The link window's port when its modem is pulled out, during a call or while it waits for
// one, and plugged in again. Each modem here is reached through a link named like a device, as
// a USB modem is: the test points it at a simulated modem's port, and takes it away when the
// modem goes.
#include "tests/monitor/remote/PullOutMidTransfer.h"
#include "tests/monitor/remote/RemoteFixture.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <memory>

namespace {

using remotetest::DeviceLink;
using remotetest::Monitor;
using remotetest::PullOutMidTransfer;
using testing_support::ComPorts;
using testing_support::ModemPairProcess;
using testing_support::waitUntil;
using testing_support::writeFile;

const QStringList Options{"--ring-interval-ms", "150", "--answer-timeout-ms", "20000"};
const QStringList Numbers{"5550101", "555-0102"};

// A's modem is pulled out during a call, and by the time the call ends its device's name
// stands for another modem (the number of a pseudo-terminal goes to the next one made, the
// name of a USB modem to the next one plugged in): the port stays closed all the same.
TEST(RemotePort, APortLostInACallStaysClosedThoughItsNameOpensAgain) {
    enum class Doing { WaitingForTheUser, Fetching };
    struct Row {
        const char *scenario;
        Doing doing;
    } const rows[] = {
        {"waiting for the user's next request", Doing::WaitingForTheUser},
        {"fetching a file", Doing::Fetching},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.scenario);
        ModemPairProcess pulled(Options, Numbers, ComPorts::Leave);
        ModemPairProcess another(Options, Numbers, ComPorts::Leave);
        DeviceLink aDevice(0), bDevice(1);
        aDevice.pointAt(pulled.path(0));
        bDevice.pointAt(pulled.path(1));
        Monitor a{"LostA", 0}, b{"LostB", 1};
        b.set("MODEM", "AUTOANSWER", " 1");
        writeFile(b.archive.file("big.jpg"), testing_support::awkwardLinkBytes(200000));
        a.load();
        b.load();
        a.remote().show();
        a.remote().MakeCall("555-0102");
        ASSERT_TRUE(a.remote().callInProgress());
        aDevice.pointAt(another.path(0));
        bDevice.remove();

        if (r.doing == Doing::WaitingForTheUser) {
            pulled.end();
            waitUntil([&] { return !a.remote().callInProgress(); }, 10000);
        } else {
            PullOutMidTransfer pullOut(a.remote(), "modem", [&] { pulled.end(); });
            a.remote().ImageIndex->setListIndex(a.list().indexOf("big.jpg"));
            EXPECT_FALSE(pullOut.waiting()) << "the transfer never started";
        }
        EXPECT_EQ(a.status(), "Disconnected.");
        EXPECT_FALSE(a.remote().isVisible());
        EXPECT_FALSE(a.remote().callInProgress());
        EXPECT_FALSE(a.remote().Modem->PortOpen())
            << "the port is not taken by what its name stands for now";
    }
}

// An answering station whose modem is pulled out says so, and opens its port again once the
// modem is back; the next call is answered.
TEST(RemotePort, AnAnsweringStationOpensItsPortAgainOnceItsModemIsBack) {
    DeviceLink aDevice(0), bDevice(1);
    auto first = std::make_unique<ModemPairProcess>(Options, Numbers, ComPorts::Leave);
    aDevice.pointAt(first->path(0));
    bDevice.pointAt(first->path(1));
    Monitor a{"BackA", 0}, b{"BackB", 1};
    b.set("MODEM", "AUTOANSWER", " 1");
    writeFile(b.archive.file("one.jpg"), testing_support::awkwardLinkBytes(3000));
    a.load();
    b.load();
    ASSERT_TRUE(b.remote().Modem->PortOpen());

    aDevice.remove();
    bDevice.remove();
    first.reset();
    EXPECT_TRUE(waitUntil([&] { return !b.remote().Modem->PortOpen(); }, 10000));
    EXPECT_EQ(b.status(), "Modem on COM2 lost: waiting for it.");
    b.remote().show();
    QCoreApplication::processEvents();
    EXPECT_LE(QFontMetrics(b.remote().ModemStatus->font()).horizontalAdvance(b.status()),
              b.remote().ModemStatus->width())
        << "whole in sight at the window's first size";
    b.remote().hide();

    ModemPairProcess second(Options, Numbers, ComPorts::Leave);
    aDevice.pointAt(second.path(0));
    bDevice.pointAt(second.path(1));
    EXPECT_TRUE(waitUntil([&] { return b.remote().Modem->PortOpen(); }, 20000))
        << "tried again every few seconds";
    EXPECT_EQ(b.status(), "");
    EXPECT_FALSE(a.remote().Modem->PortOpen())
        << "a station that answers nobody opens its port for its user's next call";

    a.remote().show();
    a.remote().MakeCall("555-0102");
    EXPECT_TRUE(b.remote().serverRunning()) << "answered";
    EXPECT_EQ(a.status(), "2 Images in Archive");
    a.remote().CaptionToolbar->click("close");
    EXPECT_TRUE(waitUntil([&] { return !b.remote().callInProgress(); }, 10000));
}

} // namespace
