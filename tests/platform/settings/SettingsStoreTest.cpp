#include "platform/settings/SettingsStore.h"
#include "platform/basic/RuntimeError.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace settings;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8()); }
    testing_support::TempFolder folder;
};

TEST_F(SettingsStoreTest, AbsentValuesGiveTheDefault) {
    EXPECT_EQ(getSetting("QN", "MD", "SENSE", "5"), "5");
    EXPECT_EQ(getSetting("QN", "MD", "SENSE"), QString());
}

TEST_F(SettingsStoreTest, NamesMatchWithoutRegardToCase) {
    saveSetting("QN", "Jpeg", "Compression", "75");
    EXPECT_EQ(getSetting("qn", "JPEG", "compression", "100"), "75");
    saveSetting("qN", "jpeg", "COMPRESSION", "80");
    EXPECT_EQ(getSetting("QN", "JPEG", "Compression", "100"), "80");
    deleteSetting("QN", "JPEG", "compression");
    EXPECT_EQ(getSetting("QN", "JPEG", "Compression", "100"), "100");
}

TEST_F(SettingsStoreTest, ValuesSurviveAsTheyWereWritten) {
    const QString awkward[] = {"",          " leading and trailing ", "a=b",
                               "[section]", "line\nbreak\r",          "back\\slash \\x41",
                               "ünïcödé",   "semi;colon # hash"};
    int n = 0;
    for (const QString &value : awkward) {
        const QString key = QStringLiteral("key%1 = [x]").arg(n++);
        saveSetting("App", "Sec]tion", key, value);
        EXPECT_EQ(getSetting("App", "Sec]tion", key, "default"), value) << value.toStdString();
    }
}

TEST_F(SettingsStoreTest, ApplicationsAreKeptApart) {
    saveSetting("QN", "S", "K", "studio");
    saveSetting("MORVANEL", "S", "K", "install");
    EXPECT_EQ(getSetting("QN", "S", "K"), "studio");
    EXPECT_EQ(getSetting("MORVANEL", "S", "K"), "install");
}

TEST_F(SettingsStoreTest, AWriteLeavesNoTemporaryFileAndAnUnwritableStoreFailsLoudly) {
    saveSetting("QN", "S", "K", "v");
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList{"qn.ini"});

    // A store folder that cannot exist (its parent is a file) fails even for root.
    testing_support::writeFile(folder.file("plain-file"), "x");
    qputenv("MORVANEL_CONFIG_HOME", folder.file("plain-file/store").toUtf8());
    EXPECT_THROW(saveSetting("QN", "S", "K", "w"), basic::RuntimeError);
    EXPECT_EQ(getSetting("QN", "S", "K", "default"), "default");
}
