// The FTP server list editor over a settings tree of its own: entries stay numbered 1 to
// SERVERS, every change is stored at once, and the edit boxes always show the selected entry.
#include "TestHosts.h"

#include "common/ftpserverlist/FtpServerList.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/FtpServerEditor.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace settingsdialog;
using namespace settingsdialog_tests;
using ftpserverlist::EntryKey;
using programsettings::ReadSetting;
using programsettings::WriteSetting;

namespace {

// Serves as the default for reads, so that a key that was never written can be told from one
// stored as empty text.
const QString Missing = QStringLiteral("<missing>");
const QString Section = QStringLiteral("FTP");

// The helpers look at the same entry from three sides: raw and servers read the store, rows reads
// the list and boxes reads the edit fields. A test that compares them catches a change that
// reached only one.
class FtpEditor : public ::testing::Test {
protected:
    QString raw(const char *key, int entry) const {
        return ReadSetting(app, Section, EntryKey(QLatin1String(key), entry), Missing);
    }
    QString servers() const {
        return ReadSetting(app, Section, QStringLiteral("SERVERS"), Missing);
    }
    // SERVERS is set to the number just added, so entries have to be added in rising order; adding
    // 1 after 2 would hide the second. The port is 2100 plus the number, which shows where an
    // entry came from after it has moved.
    void addEntry(int entry, const QString &address, const QString &password) {
        WriteSetting(app, Section, QStringLiteral("SERVERS"), QString::number(entry));
        WriteSetting(app, Section, EntryKey(QStringLiteral("ADDRESS"), entry), address);
        WriteSetting(app, Section, EntryKey(QStringLiteral("PORT"), entry),
                     QString::number(2100 + entry));
        WriteSetting(app, Section, EntryKey(QStringLiteral("LOGIN"), entry), "user" + address);
        programsettings::WriteProtectedSetting(
            app, Section, EntryKey(QStringLiteral("PASSWORD"), entry), password);
        WriteSetting(app, Section, EntryKey(QStringLiteral("URL"), entry), "/up/" + address);
    }
    // The list has four columns and leaves the password out, so a wrong password shows up only in
    // boxes or in the store.
    QStringList rows() const {
        QStringList shown;
        for (int row = 0; row < editor.FTPServerList->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = editor.FTPServerList->topLevelItem(row);
            shown << item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" +
                         item->text(3);
        }
        return shown;
    }
    QString boxes() const {
        return editor.FTPAddress->text() + "|" + editor.FTPPort->text() + "|" +
               editor.FTPLogin->text() + "|" + editor.FTPPassword->text() + "|" +
               editor.URL->text();
    }

    // Has to stay above editor: members are built in order of declaration, and the editor takes
    // this name in its constructor.
    QString app = freshApplication();
    FtpServerEditor editor{app};
};

// Entry 3 takes number 2 with all five values and keeps its port, 2103, which proves that it was
// moved and not rebuilt.
TEST_F(FtpEditor, RemovingTheMiddleOfThreeMovesTheThirdDownAndBlanksItsOldNumber) {
    addEntry(1, "a", "pa");
    addEntry(2, "b", "pb");
    addEntry(3, "c", "pc");
    editor.Load();
    editor.selectEntry(2);
    editor.RemoveServer_Click();

    EXPECT_EQ(servers(), QStringLiteral(" 2"));
    EXPECT_EQ(rows(), QStringList({"a|2101|usera|/up/a", "c|2103|userc|/up/c"}));
    EXPECT_EQ(raw("ADDRESS", 2), QStringLiteral("c"));
    EXPECT_EQ(programsettings::ReadProtectedSetting(app, Section, EntryKey("PASSWORD", 2)),
              QStringLiteral("pc"));
    // The freed number keeps its keys with empty values. Had they been deleted, raw would return
    // Missing and not an empty string.
    for (const char *key : {"ADDRESS", "PORT", "LOGIN", "PASSWORD", "URL"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(raw(key, 3), QString());
    }
    // The selection stays on number 2, which now means another server, so the boxes must be
    // refilled. Stale boxes would put the next edit of "b" into "c".
    EXPECT_EQ(editor.selectedEntry(), 2);
    EXPECT_EQ(boxes(), QStringLiteral("c|2103|userc|pc|/up/c"));

    // The next keystroke lands in the entry the boxes show.
    editor.FTPLogin->setText(QStringLiteral("someone"));
    EXPECT_EQ(raw("LOGIN", 2), QStringLiteral("someone"));
    EXPECT_EQ(raw("LOGIN", 1), QStringLiteral("usera"));
}

// With no entry behind it to move up, the selection falls back to the one before. The last two
// calls empty the list and then remove from an empty one, where the count must stay 0 and not
// become negative.
TEST_F(FtpEditor, RemovingTheLastEntryShowsTheOneBefore) {
    addEntry(1, "a", "pa");
    addEntry(2, "b", "pb");
    editor.Load();
    editor.selectEntry(2);
    editor.RemoveServer_Click();
    EXPECT_EQ(servers(), QStringLiteral(" 1"));
    EXPECT_EQ(raw("ADDRESS", 2), QString());
    EXPECT_EQ(editor.selectedEntry(), 1);
    EXPECT_EQ(boxes(), QStringLiteral("a|2101|usera|pa|/up/a"));
    editor.RemoveServer_Click();
    EXPECT_EQ(servers(), QStringLiteral(" 0"));
    EXPECT_EQ(editor.FTPServerList->topLevelItemCount(), 0);
    editor.RemoveServer_Click();
    EXPECT_EQ(servers(), QStringLiteral(" 0")) << "nothing to remove";
}

TEST_F(FtpEditor, AddToAnEmptyListCreatesEntryOneAndEditsIt) {
    editor.Load();
    EXPECT_EQ(boxes(), QStringLiteral("ftp.|21| ||"));
    // Changing a box normally stores at once, but without an entry there is no number to store
    // under. Neither SERVERS nor ADDRESS00001-style keys may appear, or the list would gain an
    // entry nobody added.
    editor.FTPAddress->setText(QStringLiteral("ignored"));
    EXPECT_EQ(servers(), Missing) << "no entry, nothing stored";
    EXPECT_EQ(raw("ADDRESS", 1), Missing);

    // Adding replaces the texts shown for an empty list with the new entry's own values: all blank
    // but the port, which is stored as 21 straight away. "ignored" is not carried over.
    editor.AddServer_Click();
    EXPECT_EQ(servers(), QStringLiteral(" 1"));
    EXPECT_EQ(raw("PORT", 1), QStringLiteral("21"));
    EXPECT_EQ(rows(), QStringList({"|21||"}));
    EXPECT_EQ(boxes(), QStringLiteral("|21|||"));

    QTest::keyClicks(editor.FTPAddress, QStringLiteral("ftp.x"));
    EXPECT_EQ(raw("ADDRESS", 1), QStringLiteral("ftp.x"));
    EXPECT_EQ(rows().first(), QStringLiteral("ftp.x|21||"));
}

// Add must move the selection before the next edit arrives. If the boxes still belonged to entry
// 1, "b" would overwrite its address.
TEST_F(FtpEditor, TypingAfterAddWritesTheNewEntry) {
    addEntry(1, "a", "pa");
    editor.Load();
    editor.AddServer_Click();
    EXPECT_EQ(editor.selectedEntry(), 2);
    editor.FTPAddress->setText(QStringLiteral("b"));
    EXPECT_EQ(raw("ADDRESS", 2), QStringLiteral("b"));
    EXPECT_EQ(raw("ADDRESS", 1), QStringLiteral("a"));
    EXPECT_EQ(programsettings::ReadProtectedSetting(app, Section, EntryKey("PASSWORD", 1)),
              QStringLiteral("pa"));
}

// The store and the row are compared after every key, so saving only on Enter or on loss of focus
// would fail at the first letter.
TEST_F(FtpEditor, EachLetterTypedIsStoredAndShownInTheRow) {
    addEntry(1, "", "");
    editor.Load();
    QString typed;
    for (const QChar letter : QStringLiteral("ftp.y")) {
        typed += letter;
        QTest::keyClick(editor.FTPAddress, letter.toLatin1());
        EXPECT_EQ(raw("ADDRESS", 1), typed);
        EXPECT_EQ(editor.FTPServerList->topLevelItem(0)->text(0), typed);
    }
}

TEST_F(FtpEditor, ARowWithoutPortShowsAndStores21) {
    // SERVERS alone decides how many rows appear: entry 1 has no keys at all and still gets a row.
    // Entry 2 has only an address, and its port is in the store as 21 once it has been selected.
    WriteSetting(app, Section, QStringLiteral("SERVERS"), QStringLiteral(" 2"));
    WriteSetting(app, Section, EntryKey("ADDRESS", 2), QStringLiteral("b"));
    editor.Load();
    EXPECT_EQ(rows(), QStringList({"|21||", "b|21||"}));
    editor.selectEntry(2);
    EXPECT_EQ(editor.FTPPort->text(), QStringLiteral("21"));
    EXPECT_EQ(raw("PORT", 2), QStringLiteral("21"));
}

TEST_F(FtpEditor, AnUnreadablePasswordIsNeverWrittenBackAsEmpty) {
    addEntry(1, "a", "pa");
    const QString unreadable = QStringLiteral("c2VhbGVkIGZvciBzb21lb25lIGVsc2U=");
    // Written past the protected functions, so the reader cannot open it. The box then has to be
    // empty, and that emptiness must not count as an edit that replaces the stored text.
    WriteSetting(app, Section, EntryKey("PASSWORD", 1), unreadable);
    editor.Load();
    EXPECT_TRUE(editor.FTPPassword->text().isEmpty());
    EXPECT_FALSE(editor.FTPPassword->placeholderText().isEmpty()) << "the user is told";
    EXPECT_EQ(raw("PASSWORD", 1), unreadable);
    editor.FTPAddress->setText(QStringLiteral("a2"));
    EXPECT_EQ(raw("PASSWORD", 1), unreadable);

    // Moved down by a Remove, it stays as it was stored.
    addEntry(2, "b", "pb");
    // Entry 2 now holds the unreadable text and entry 1 a different one, so after the removal the
    // value under number 1 shows which was kept. Moving must copy the stored text as it is, since
    // opening and sealing it again would lose it.
    WriteSetting(app, Section, EntryKey("PASSWORD", 2), unreadable);
    WriteSetting(app, Section, EntryKey("PASSWORD", 1), QStringLiteral("cGE="));
    editor.Load();
    editor.RemoveServer_Click();
    EXPECT_EQ(raw("ADDRESS", 1), QStringLiteral("b"));
    EXPECT_EQ(raw("PASSWORD", 1), unreadable);

    // Only typing a password replaces the unreadable one. It reads back as "new", while the raw
    // value differs, so it was sealed and not stored as plain text.
    editor.FTPPassword->setText(QStringLiteral("new"));
    EXPECT_EQ(programsettings::ReadProtectedSetting(app, Section, EntryKey("PASSWORD", 1)),
              QStringLiteral("new"));
    EXPECT_NE(raw("PASSWORD", 1), QStringLiteral("new"));
}

} // namespace
