// The snapshot's caption macros and tip text, and the snapshot itself: the stamped test card
// when no driver is connected, and two snapshots in one second keeping both archive copies.
#include "monitor/Master.h"
#include "monitor/MonitorSettings.h"
#include "monitor/SnapshotText.h"
#include "tests/monitor/lunet/LunetFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace lunet_tests;

TEST(LunetStamp, CaptionMacrosAreFoundInAnyCaseOnceWhereTheyStand) {
    testing_support::isolateSettings();
    const QDateTime moment(QDate(2004, 3, 14), QTime(10, 0, 45));
    struct Row {
        const char *caption;
        const char *expanded;
    };
    const Row rows[] = {
        {"&date &Time", "03-14-2004 10:00:45"},
        {"Baby &DATE", "Baby 03-14-2004"},
        {"ends &DAT", "ends &DAT"},
        {"&&DATE", "&03-14-2004"},
        {"%DATE %TIME", "%DATE %TIME"},
        {"&Tim", "&Tim"},
        {"abc", "abc"},
        {"", ""},
        // Interval mode, 30 seconds: the time of the next publication.
        {"next &NEXT", "next 03-14-2004 at 10:01:15"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(monitor::ExpandTextMacros(QString::fromLatin1(row.caption), moment),
                  QString::fromLatin1(row.expanded));
    }
    EXPECT_EQ(monitor::TrayTipText(QStringLiteral("Ready")), monitor::ProgramTitle() + ",Ready");
}

class LunetSnapshot : public MasterTest {};

TEST_F(LunetSnapshot, WithoutADriverTheStampedTestCardIsSavedAndEveryCopyKept) {
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("SAVEACOPY"), QStringLiteral(" 1"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("PATH"), folder_.file("archive"));
    writeSetting(QStringLiteral("IMAGE"), QStringLiteral("TEXT"), QStringLiteral(" 1"));
    QDir(folder_.path()).mkpath(QStringLiteral("archive"));
    monitor::Master &master = load();
    EXPECT_EQ(master.CaptureWindow(), 0);
    master.CaptureAndSaveImage();
    master.CaptureAndSaveImage();
    const QImage saved(published());
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), master.TestCard().size());
    // Two snapshots in the same second: two archive copies.
    const QStringList copies = QDir(folder_.file("archive")).entryList(QDir::Files);
    EXPECT_EQ(copies, (QStringList{"14-03-2004___18-05-09.JPG", "14-03-2004___18-05-09_2.JPG"}));
}
