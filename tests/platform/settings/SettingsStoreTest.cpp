/*
 * Checks the settings store through its public calls and, where the file itself matters, by
 * looking into the folder that holds it. Each test gets its own folder through an environment
 * variable, so nothing is read from or written to the user's real settings. The tests go from
 * plain lookups and awkward text to what a save does to the files beside the store, and end with
 * several processes saving into one store at once.
 */
#include "platform/settings/SettingsStore.h"
#include "platform/basic/RuntimeError.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace settings;

class SettingsStoreTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the variable is pointed at a new folder before
    // the test body runs.
    void SetUp() override { qputenv("MORVANEL_CONFIG_HOME", folder.path().toUtf8()); }
    testing_support::TempFolder folder;
};

TEST_F(SettingsStoreTest, AbsentValuesGiveTheDefault) {
    EXPECT_EQ(getSetting("QN", "MD", "SENSE", "5"), "5");
    // With no default given, a missing value reads as an empty string.
    EXPECT_EQ(getSetting("QN", "MD", "SENSE"), QString());
}

TEST_F(SettingsStoreTest, NamesMatchWithoutRegardToCase) {
    saveSetting("QN", "Jpeg", "Compression", "75");
    EXPECT_EQ(getSetting("qn", "JPEG", "compression", "100"), "75");
    // Saving under another spelling must replace the value, not add a second entry: the next read
    // gives 80, whichever case was used first.
    saveSetting("qN", "jpeg", "COMPRESSION", "80");
    EXPECT_EQ(getSetting("QN", "JPEG", "Compression", "100"), "80");
    deleteSetting("QN", "JPEG", "compression");
    EXPECT_EQ(getSetting("QN", "JPEG", "Compression", "100"), "100");
}

TEST_F(SettingsStoreTest, ValuesSurviveAsTheyWereWritten) {
    // Each value holds something an ini file could misread: an empty value, outer blanks, the key
    // separator, a section header, line breaks, text that looks like an escape, letters outside
    // ASCII, and comment signs.
    const QString awkward[] = {"",          " leading and trailing ", "a=b",
                               "[section]", "line\nbreak\r",          "back\\slash \\x41",
                               "ünïcödé",   "semi;colon # hash"};
    int n = 0;
    for (const QString &value : awkward) {
        // The key carries the separator and brackets too, as in "key0 = [x]", and the section name
        // contains a closing bracket, so names need the same protection as values.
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
    // Hidden files are listed because the lock file and the temporary copies have names that start
    // with a dot. The lock file is expected to stay; a temporary copy is not.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList({".morvanel-store.lock", "qn.ini"}));

    // A store folder that cannot exist (its parent is a file) fails even for root.
    testing_support::writeFile(folder.file("plain-file"), "x");
    qputenv("MORVANEL_CONFIG_HOME", folder.file("plain-file/store").toUtf8());
    EXPECT_THROW(saveSetting("QN", "S", "K", "w"), basic::RuntimeError);
    // Reading from the same impossible folder does not throw; it gives the default.
    EXPECT_EQ(getSetting("QN", "S", "K", "default"), "default");
}

// A store kept elsewhere through a link (a synchronised folder, say) stays there.
TEST_F(SettingsStoreTest, AStoreThatIsALinkKeepsItsLink) {
    testing_support::TempFolder elsewhere;
    testing_support::writeFile(elsewhere.file("kept.ini"), "[S]\nOld=1\n");
    ASSERT_TRUE(QFile::link(elsewhere.file("kept.ini"), folder.file("qn.ini")));
    saveSetting("QN", "S", "K", "v");
    EXPECT_TRUE(QFileInfo(folder.file("qn.ini")).isSymLink());
    // The content must arrive in the linked file, with the older entry kept and the new key added
    // after it in the same section. A save that replaced the link with a new file would leave this
    // one unchanged.
    EXPECT_EQ(testing_support::readFile(elsewhere.file("kept.ini")),
              QByteArray("[S]\nOld=1\nK=v\n"));
}

namespace {

// Writes a cut-off settings file and sets its modification time back by ageSeconds. The time is
// set after the content, because writing would move it to the present again.
void makeFile(const QString &path, int ageSeconds) {
    testing_support::writeFile(path, "[S]\nK=half");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
}

} // namespace

TEST_F(SettingsStoreTest, CopiesLeftByKilledSavesGoAtTheNextWrite) {
    struct Row {
        const char *name;
        int ageSeconds;
        bool removed;
    };
    // A copy goes only if both its name and its age fit: the dot, this store's file name, a random
    // part and the exact ending, and an age beyond some limit. The rows place that limit between 0
    // and 120 seconds.
    const Row rows[] = {
        {".qn.ini.Ab12Cd.morvanel-save", 3600, true}, // a save killed an hour ago
        {".qn.ini.zZ09yY.morvanel-save", 120, true},  //
        {".qn.ini.Qx7PLm.morvanel-save", 0, false},   // too fresh to be sure of
        {".studio.ini.Ab12Cd.morvanel-save", 3600,
         false},                        // another store's, cleared by its own saves
        {"qn.ini.Ab12Cd", 3600, false}, // a name a person or another program may have chosen
        {".qn.ini.Ab12Cd.morvanel-save.x", 3600, false},
    };
    for (const Row &row : rows)
        makeFile(folder.file(row.name), row.ageSeconds);
    saveSetting("QN", "S", "K", "v");
    for (const Row &row : rows)
        EXPECT_EQ(QFile::exists(folder.file(row.name)), !row.removed) << row.name;
    EXPECT_EQ(getSetting("QN", "S", "K"), "v");
}

TEST_F(SettingsStoreTest, TheUsersOwnCopiesBesideTheStoreSurviveItsSaves) {
    // "backup", "before" and "2024v1" are six characters long, like the random part "Ab12Cd" of a
    // temporary copy, so a cleanup that went by the length of the ending would delete them.
    const QString copies[] = {"qn.ini.backup", "qn.ini.before", "qn.ini.bak", "qn.ini.2024v1"};
    for (const QString &copy : copies)
        makeFile(folder.file(copy), 3600);
    // Ten saves give the cleanup ten chances to take a wrong file; the last one writes 9, the
    // value checked at the end.
    for (int save = 0; save < 10; ++save)
        saveSetting("QN", "S", "K", QString::number(save));
    for (const QString &copy : copies)
        EXPECT_EQ(testing_support::readFile(folder.file(copy)), QByteArray("[S]\nK=half"))
            << copy.toStdString();
    EXPECT_EQ(getSetting("QN", "S", "K"), "9");
}

// Programs started together save their settings into one store at once (the studio, the
// webcam and the screen capture all keep some under "MORVANEL"): no save loses another's.
TEST_F(SettingsStoreTest, TwelveProgramsSavingAtOnceKeepEveryValue) {
    constexpr int Programs = 12;
    std::vector<QStringList> savers;
    // The four strings are in the order the saver program passes to saveSetting: application,
    // section, key, value. Every program has its own key, so a missing value means that one save
    // overwrote another.
    for (int program = 0; program < Programs; ++program)
        savers.push_back({"MORVANEL", "Programs", QStringLiteral("Program%1").arg(program),
                          QStringLiteral("value of program %1").arg(program)});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A new folder per round makes the programs also race to create the store file and its
        // lock.
        testing_support::TempFolder store;
        qputenv("MORVANEL_CONFIG_HOME", store.path().toUtf8());
        const auto outcomes = testing_support::raceTogether(SETTINGS_SAVER, savers);
        for (int program = 0; program < Programs; ++program) {
            EXPECT_EQ(outcomes[program].exitCode, 0) << outcomes[program].errorOutput.toStdString();
            EXPECT_EQ(getSetting("MORVANEL", "Programs", QStringLiteral("Program%1").arg(program)),
                      QStringLiteral("value of program %1").arg(program));
        }
        EXPECT_EQ(QDir(store.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({".morvanel-store.lock", "morvanel.ini"}));
    }
}
