// The webcam's window frame in this process: the smallest size and the layout at every width,
// the caption strip's on-top switch and minimize, the title, the password gate in front of
// the toolbar commands.
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/webserver/WebServer.h"

#include "common/password/frmPassword.h"
#include "common/programsettings/ProgramSettings.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tovin_tests;

namespace {

// The right end of the caption strip's last button, in strip coordinates.
int lastButtonRight(webcam::Master &master) {
    return master.CaptionToolbar->button(QStringLiteral("close")).geometry().right();
}

// Answers the next password prompt with a text and a closing key; the box a wrong entry
// brings is answered by the seam.
void answerPrompt(const QString &typed, Qt::Key closing) {
    ui::DialogSeam::clear();
    ui::DialogSeam::push(ui::vbOK);
    QTimer::singleShot(0, [typed, closing] {
        auto *prompt = qobject_cast<frmPassword *>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        QTest::keyClicks(prompt->Passw, typed);
        QTest::keyClick(prompt->Passw, closing);
    });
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
    programsettings::WriteProtectedSetting(QStringLiteral("VELSTRO"), QStringLiteral("PREF"),
                                           QStringLiteral("PASSWORD"), QStringLiteral("open"));
    webcam::Master &master = load();
    const bool listening = master.www->Online();
    struct Row {
        const char *key;
        const char *typed;
        Qt::Key closing;
    };
    const Row refused[] = {{"timer", "", Qt::Key_Escape},
                           {"ftp", "Open", Qt::Key_Return},
                           {"motion", "open!", Qt::Key_Return}};
    for (const Row &row : refused) {
        SCOPED_TRACE(row.key);
        answerPrompt(QLatin1String(row.typed), row.closing);
        master.OtherToolbar->click(QLatin1String(row.key));
        EXPECT_EQ(master.OtherToolbar->button(QLatin1String(row.key)).Value(), 0);
    }
    EXPECT_FALSE(master.scheduleRunning());
    EXPECT_EQ(readSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD")), QStringLiteral(" 0"));
    answerPrompt(QString(), Qt::Key_Escape);
    master.MasterToolbar->click(QStringLiteral("stream"));
    EXPECT_EQ(master.MasterToolbar->button(QStringLiteral("stream")).Value(), listening ? 1 : 0);
    EXPECT_EQ(master.www->Online(), listening);
    // The right password lets the command through.
    answerPrompt(QStringLiteral("open"), Qt::Key_Return);
    master.OtherToolbar->click(QStringLiteral("timer"));
    EXPECT_EQ(master.OtherToolbar->button(QStringLiteral("timer")).Value(), 1);
    EXPECT_TRUE(master.scheduleRunning());
    ui::DialogSeam::clear();
}
