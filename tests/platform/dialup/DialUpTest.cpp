#include "platform/dialup/DialUp.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using testing_support::TempFolder;
using testing_support::writeFile;

namespace {

// A stand-in for /sys/class/net: one folder per interface with its kernel type number.
void addInterface(const TempFolder &folder, const QString &name, int type) {
    ASSERT_TRUE(QDir(folder.path()).mkpath(name));
    writeFile(folder.file(name + "/type"), QByteArray::number(type) + "\n");
}

} // namespace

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

TEST(DialUp, NeverTouchesOtherLinks) {
    TempFolder interfaces;
    addInterface(interfaces, "eth0", 1);
    addInterface(interfaces, "lo", 772);
    for (const QString name : {"eth0", "lo", "ppp9", "", "../eth0"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(dialup::hangUp(name, interfaces.path()));
    }
    dialup::hangUpAll(interfaces.path()); // nothing to do, nothing done
}

TEST(DialUp, TellsWhichDialUpLinkCarriesAnAddress) {
    // Loopback is a link of this machine, but no dial-up one.
    EXPECT_EQ(dialup::linkCarrying("127.0.0.1"), "");
    EXPECT_EQ(dialup::linkCarrying(""), "");
    EXPECT_EQ(dialup::linkCarrying("192.0.2.77"), "");
}
