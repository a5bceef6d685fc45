// The webcam's window frame in this process: the smallest size and the layout at every width,
// the caption strip's on-top switch and minimize, the title, the password gate in front of
// the toolbar commands.
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/webserver/WebServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tovin_tests;

namespace {

// The right end of the caption strip's last button, in strip coordinates.
int lastButtonRight(webcam::Master &master) {
    return master.CaptionToolbar->button(QStringLiteral("close")).geometry().right();
}

} // namespace

TEST_F(MasterTest, TooSmallSnapsToTheSmallestSizeAndEveryWidthIsLaidOut) {
    webcam::Master &master = load();
    master.show();
    struct Row {
        QSize asked;
        QSize expected;
    };
    const Row rows[] = {
        {{100, 100}, {250, 230}}, {{249, 500}, {250, 500}},   {{600, 229}, {600, 230}},
        {{640, 480}, {640, 480}}, {{1000, 300}, {1000, 300}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(row.asked.width()).arg(row.asked.height()).toStdString());
        master.resize(row.asked);
        QCoreApplication::processEvents();
        EXPECT_EQ(master.size(), row.expected);
        // The space fills the strip: the last of the four buttons ends at the strip's end,
        // give or take the toolbar's own margin.
        const int stripWidth = master.CaptionToolbar->width();
        EXPECT_GE(lastButtonRight(master), stripWidth - 12);
        EXPECT_LE(lastButtonRight(master), stripWidth);
        // The panel lies below the strip, the picture between the two toolbars, all inside.
        const QRect panel = master.MasterControls->geometry();
        EXPECT_GT(panel.top(), master.CaptionToolbar->geometry().bottom());
        EXPECT_LE(panel.right(), master.width());
        EXPECT_EQ(master.Mira->y(), master.MasterToolbar->height());
        EXPECT_LE(master.Mira->geometry().bottom(), master.OtherToolbar->y());
        EXPECT_LE(master.OtherToolbar->geometry().bottom(), panel.height());
    }
}

TEST_F(MasterTest, TitleCarriesTheVersionWithTwoMinorDigits) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^  Velstro Webcam [1-9][0-9]*\\.[0-9]{2}$"))
                    .match(webcam::Master::WindowTitleText())
                    .hasMatch())
        << webcam::Master::WindowTitleText().toStdString();
}

TEST_F(MasterTest, OnTopSwitchIsOneTwoWaySwitch) {
    webcam::Master &master = load();
    master.show();
    ui::Toolbar &strip = *master.CaptionToolbar;
    const auto state = [&] {
        return QStringLiteral("%1%2%3")
            .arg(strip.button(QStringLiteral("ontop")).Value())
            .arg(strip.button(QStringLiteral("notontop")).Value())
            .arg(master.topMost() ? QStringLiteral("top") : QStringLiteral("plain"));
    };
    EXPECT_EQ(state(), QStringLiteral("01plain"));
    const std::pair<const char *, const char *> clicks[] = {
        {"ontop", "10top"}, {"ontop", "10top"}, {"notontop", "01plain"}, {"notontop", "01plain"}};
    for (const auto &[key, expected] : clicks) {
        SCOPED_TRACE(key);
        strip.click(QLatin1String(key));
        EXPECT_EQ(state(), QLatin1String(expected));
        EXPECT_TRUE(master.isVisible());
    }
}

TEST_F(MasterTest, MinimizeWithoutANotificationAreaKeepsTheWindowReachable) {
    webcam::Master &master = load();
    master.show();
    master.CaptionToolbar->click(QStringLiteral("minimize"));
    QCoreApplication::processEvents();
    // Hidden behind an icon nobody can see, the program could only be killed.
    EXPECT_TRUE(master.isVisible());
    EXPECT_TRUE(master.isMinimized());
}

TEST_F(MasterTest, OnlyTheLeftButtonDragsTheWindow) {
    webcam::Master &master = load();
    master.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&master));
    const QPoint before = master.pos();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(master.MasterControls, button, {}, QPoint(5, 5));
        QTest::mouseMove(master.MasterControls, QPoint(60, 40));
        QTest::mouseRelease(master.MasterControls, button, {}, QPoint(60, 40));
        EXPECT_EQ(master.pos(), before);
    }
}

TEST_F(MasterTest, ARefusedPasswordPutsTheClickedSwitchBack) {
    writeSetting(QStringLiteral("PREF"), QStringLiteral("USEPASS"), QStringLiteral(" 1"));
    writeSetting(QStringLiteral("PREF"), QStringLiteral("ARUN"), QStringLiteral(" 0"));
    writeSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral(" 0"));
    webcam::Master &master = load();
    const bool listening = master.www->Online();
    for (const char *key : {"timer", "ftp", "motion"}) {
        SCOPED_TRACE(key);
        master.OtherToolbar->click(QLatin1String(key));
        EXPECT_EQ(master.OtherToolbar->button(QLatin1String(key)).Value(), 0);
    }
    EXPECT_FALSE(master.scheduleRunning());
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")), QStringLiteral(" 0"));
    master.MasterToolbar->click(QStringLiteral("stream"));
    EXPECT_EQ(master.MasterToolbar->button(QStringLiteral("stream")).Value(), listening ? 1 : 0);
    EXPECT_EQ(master.www->Online(), listening);
}
