#include "platform/settings/SettingsStore.h"
#include "platform/basic/RuntimeError.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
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

TEST_F(SettingsStoreTest, CopiesLeftByKilledSavesGoAtTheNextWrite) {
    struct Row {
        const char *name;
        int ageSeconds;
        bool removed;
    };
    const Row rows[] = {
        {"qn.ini.Ab12Cd", 3600, true},      // a save killed an hour ago
        {"qn.ini.zZ09yY", 120, true},       //
        {"qn.ini.Qx7PLm", 0, false},        // another program's save still under way
        {"studio.ini.Ab12Cd", 3600, false}, // another store's, cleared by its own saves
        {"qn.ini.bak", 3600, false},        // not a copy the store makes
        {"qn.ini.Ab12Cd.x", 3600, false},
    };
    for (const Row &row : rows) {
        testing_support::writeFile(folder.file(row.name), "[S]\nK=half");
        QFile copy(folder.file(row.name));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        ASSERT_TRUE(copy.setFileTime(QDateTime::currentDateTime().addSecs(-row.ageSeconds),
                                     QFileDevice::FileModificationTime));
    }
    saveSetting("QN", "S", "K", "v");
    for (const Row &row : rows)
        EXPECT_EQ(QFile::exists(folder.file(row.name)), !row.removed) << row.name;
    EXPECT_EQ(getSetting("QN", "S", "K"), "v");
}
