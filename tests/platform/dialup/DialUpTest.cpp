#include "platform/dialup/DialUp.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// A stand-in for /sys/class/net: one folder per interface with its kernel type number.
void addInterface(const TempFolder &folder, const QString &name, int type) {
    ASSERT_TRUE(QDir(folder.path()).mkpath(name));
    writeFile(folder.file(name + "/type"), QByteArray::number(type) + "\n");
}

TEST(DialUp, ListsOnlyPppInterfaces) {
    TempFolder interfaces;
    addInterface(interfaces, "eth0", 1);
    addInterface(interfaces, "lo", 772);
    addInterface(interfaces, "ppp1", 512);
    addInterface(interfaces, "ppp0", 512);
    addInterface(interfaces, "wwan0", 65534);
    EXPECT_EQ(dialup::dialUpLinks(interfaces.path()), QStringList({"ppp0", "ppp1"}));
    EXPECT_TRUE(dialup::dialUpLinks(interfaces.path() + "/none").isEmpty());
}

// A process the system names "pppd", as the daemon of a dial-up link, with its pid file.
class StandInDaemon {
public:
    StandInDaemon(const TempFolder &folder, const QString &pidFile, const QString &name) {
        const QString program = folder.file(name);
        if (!QFile::exists(program)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
        }
        process_.start(program, {QStringLiteral("600")});
        EXPECT_TRUE(process_.waitForStarted());
        writeFile(folder.file(pidFile), QByteArray::number(process_.processId()) + "\n");
    }
    ~StandInDaemon() {
        process_.kill();
        process_.waitForFinished();
    }
    bool ended() { return process_.waitForFinished(10000); }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

} // namespace

TEST(DialUp, HangsUpEveryDialUpLinkAndNothingElse) {
    TempFolder interfaces;
    addInterface(interfaces, "eth0", 1);
    addInterface(interfaces, "ppp0", 512);
    addInterface(interfaces, "ppp1", 512);
    TempFolder run;
    StandInDaemon dialUp(run, "ppp0.pid", "pppd");
    StandInDaemon otherLink(run, "eth0.pid", "pppd");
    // A pid file that names some other program is not obeyed.
    StandInDaemon impostor(run, "ppp1.pid", "sleeper");

    EXPECT_EQ(dialup::hangUpAll(interfaces.path(), {run.path()}), QStringList({"ppp0"}));
    EXPECT_TRUE(dialUp.ended());
    EXPECT_TRUE(otherLink.running());
    EXPECT_TRUE(impostor.running());
}

TEST(DialUp, NeverTouchesOtherLinks) {
    TempFolder interfaces;
    addInterface(interfaces, "eth0", 1);
    addInterface(interfaces, "lo", 772);
    TempFolder run;
    StandInDaemon daemon(run, "eth0.pid", "pppd");
    for (const QString name : {"eth0", "lo", "ppp9", "", "../eth0"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(dialup::hangUp(name, interfaces.path(), {run.path()}));
    }
    EXPECT_TRUE(dialup::hangUpAll(interfaces.path(), {run.path()}).isEmpty());
    EXPECT_TRUE(daemon.running());
}

TEST(DialUp, TellsWhichDialUpLinkCarriesAnAddress) {
    struct Row {
        const char *address;
        int loopbackType; // what the interface list says loopback is
        const char *link;
    };
    const Row rows[] = {
        {"127.0.0.1", 512, "lo"}, // loopback listed as a dial-up link: found by its address
        {"127.0.0.1", 772, ""},   // a link of this machine, but no dial-up one
        {"", 512, ""},
        {"192.0.2.77", 512, ""}, // held by no link here
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.address << " " << row.loopbackType);
        TempFolder interfaces;
        addInterface(interfaces, "lo", row.loopbackType);
        EXPECT_EQ(dialup::linkCarrying(row.address, interfaces.path()), row.link);
    }
}
