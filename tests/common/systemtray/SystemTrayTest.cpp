// The notification-area icon: its properties, persistence and member numbers in process, and
// the icon itself on a private X server, once with no notification area and once with
// Debian's trayer holding one, clicked by xdotool.
#include "common/systemtray/SystemTray.h"
#include "platform/basic/RuntimeError.h"
#include "tests/platform/screen/XvfbDisplay.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using testing_support::waitUntil;

// A new QPixmap holds undefined pixels until it is filled. One flat colour lets a test check a
// single pixel to recognise the whole picture.
QPixmap filledPicture(const QColor &colour) {
    QPixmap picture(16, 16);
    picture.fill(colour);
    return picture;
}

TEST(SystemTray, PictureAndTipPersistOnlyWhenSet) {
    SystemTray tray;
    // Copies of a QPixmap share its cache key, so equal keys mean the very same picture and not
    // just a similar one. The key is compared with another control's picture further down, which
    // works because the controls share one design picture.
    const qint64 designKey = tray.Picture().cacheKey();
    QVariantMap fresh;
    tray.WriteProperties(fresh);
    EXPECT_TRUE(fresh.isEmpty()) << "the design picture and an empty tip write nothing";

    tray.setPicture(filledPicture(Qt::red));
    tray.setToolTip(QStringLiteral("Ready"));
    QVariantMap bag;
    tray.WriteProperties(bag);
    ASSERT_TRUE(bag.contains(QStringLiteral("Picture")));
    EXPECT_EQ(bag.value(QStringLiteral("ToolTip")).toString(), QStringLiteral("Ready"));

    SystemTray reloaded;
    reloaded.ReadProperties(bag);
    EXPECT_EQ(reloaded.ToolTip(), QStringLiteral("Ready"));
    EXPECT_EQ(reloaded.Picture().toImage().pixelColor(3, 3), QColor(Qt::red));

    SystemTray empty;
    // Bytes that do not decode must leave the control usable: it keeps the design picture, and the
    // missing ToolTip entry reads as an empty tip.
    empty.ReadProperties(QVariantMap{{QStringLiteral("Picture"), QByteArray("not a picture")}});
    EXPECT_EQ(empty.Picture().cacheKey(), designKey) << "an unreadable picture falls back";
    EXPECT_TRUE(empty.ToolTip().isEmpty());

    tray.setPicture(QPixmap());
    EXPECT_EQ(tray.Picture().cacheKey(), designKey) << "nothing brings the design picture back";
}

TEST(SystemTray, ChangesMarkTheirPropertyAndLeaveTheIconAlone) {
    SystemTray tray;
    QStringList changed;
    QObject::connect(&tray, &SystemTray::PropertyChanged,
                     [&](const QString &name) { changed << name; });
    tray.setToolTip(QStringLiteral("x"));
    tray.setPicture(filledPicture(Qt::blue));
    EXPECT_EQ(changed, (QStringList{QStringLiteral("ToolTip"), QStringLiteral("Picture")}));
    EXPECT_FALSE(tray.IconShown());
    // Setting properties does not create an icon, so Update and Restore have nothing to act on and
    // answer false without showing anything.
    EXPECT_FALSE(tray.Update(filledPicture(Qt::green), QStringLiteral("tip")))
        << "Update before Add";
    EXPECT_FALSE(tray.Restore());
    EXPECT_TRUE(tray.ShownTip().isEmpty());
}

// Calls go through the dispatch interface with a member number, an invoke kind and an argument
// list, as a caller without the class's type would make them. Refusals come in two forms: a member
// that cannot do its work answers false, while a wrong argument count or an unknown number throws.
TEST(SystemTray, MembersByNumber) {
    SystemTray tray;
    com::Dispatch &dispatch = tray;
    QVariantList tip{QStringLiteral("Hello")};
    dispatch.invoke(SystemTray::DispToolTip, com::InvokeKind::PropertyPut, tip);
    QVariantList none;
    EXPECT_EQ(dispatch.invoke(SystemTray::DispToolTip, com::InvokeKind::PropertyGet, none),
              QVariant(QStringLiteral("Hello")));
    // Offscreen there is no notification area: Add is refused and the control says so.
    EXPECT_EQ(dispatch.invoke(SystemTray::DispAdd, com::InvokeKind::Method, none), QVariant(false));
    EXPECT_FALSE(tray.IconShown());
    // The tip is optional: Update is accepted with the picture alone and again with picture and
    // tip. Both answer false here because no icon was added.
    QVariantList update{QVariant::fromValue(QPixmap())};
    EXPECT_EQ(dispatch.invoke(SystemTray::DispUpdate, com::InvokeKind::Method, update),
              QVariant(false));
    update << QStringLiteral("tip");
    EXPECT_EQ(dispatch.invoke(SystemTray::DispUpdate, com::InvokeKind::Method, update),
              QVariant(false));
    EXPECT_EQ(dispatch.invoke(SystemTray::DispDelete, com::InvokeKind::Method, none),
              QVariant(false));
    QVariantList tooMany{1, 2, 3};
    EXPECT_THROW(dispatch.invoke(SystemTray::DispUpdate, com::InvokeKind::Method, tooMany),
                 basic::RuntimeError);
    EXPECT_THROW(dispatch.invoke(0x12345, com::InvokeKind::Method, none), basic::RuntimeError);
}

// What the desktop reports for a click becomes the events of that button; a report that comes
// while a handler still runs (a menu it opened lets events through) raises nothing.
TEST(SystemTray, ActivationsBecomeButtonEventsOneAtATime) {
    SystemTray tray;
    QStringList raised;
    // Makes a recorder for one event. The event name is captured as a pointer, which is sound for
    // the string literals passed below, and the button number is appended, giving entries such as
    // "MouseDown 1".
    const auto note = [&](const char *event) {
        return [&raised, event](std::int16_t button) {
            raised << QStringLiteral("%1 %2").arg(QLatin1String(event)).arg(button);
        };
    };
    QObject::connect(&tray, &SystemTray::MouseDown, note("MouseDown"));
    QObject::connect(&tray, &SystemTray::MouseUp, note("MouseUp"));
    QObject::connect(&tray, &SystemTray::DblClick, note("DblClick"));
    struct Row {
        QSystemTrayIcon::ActivationReason reason;
        QStringList expected;
    };
    const Row rows[] = {
        {QSystemTrayIcon::Trigger, {QStringLiteral("MouseDown 1"), QStringLiteral("MouseUp 1")}},
        {QSystemTrayIcon::Context, {QStringLiteral("MouseDown 2"), QStringLiteral("MouseUp 2")}},
        {QSystemTrayIcon::DoubleClick, {QStringLiteral("DblClick 1")}},
        {QSystemTrayIcon::MiddleClick, {}},
        {QSystemTrayIcon::Unknown, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.reason));
        raised.clear();
        // Emitting the icon's own signal stands in for the desktop, so the mapping is tested
        // without a display or a real click.
        Q_EMIT tray.trayIcon().activated(row.reason);
        EXPECT_EQ(raised, row.expected);
    }

    raised.clear();
    // This handler runs after the recorder, which was connected first, and reports a left click
    // while the right button's MouseDown is still being raised. If the control let it through,
    // "MouseDown 1" would appear between the two expected entries and the handler would call
    // itself again without end.
    const auto nested = QObject::connect(&tray, &SystemTray::MouseDown, [&](std::int16_t) {
        Q_EMIT tray.trayIcon().activated(QSystemTrayIcon::Trigger);
    });
    Q_EMIT tray.trayIcon().activated(QSystemTrayIcon::Context);
    EXPECT_EQ(raised, (QStringList{QStringLiteral("MouseDown 2"), QStringLiteral("MouseUp 2")}));
    QObject::disconnect(nested);
    raised.clear();
    Q_EMIT tray.trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(raised, (QStringList{QStringLiteral("MouseDown 1"), QStringLiteral("MouseUp 1")}))
        << "the control is free again once the handler has returned";
}

// The host program on a display, driven line by line.
class TrayHost {
public:
    explicit TrayHost(const QString &display, const QStringList &arguments = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The icon goes to the X notification area the test started, never to a desktop
        // session bus the machine may have.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        process_.setProcessEnvironment(environment);
        // The host's error output goes straight to the test's own, so its messages can be read
        // there and do not mix with the protocol lines on standard output.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            // Output arrives in arbitrary pieces. A half-received line stays in the process's
            // buffer until its newline comes, and chopped(1) then drops that newline.
            while (process_.canReadLine())
                lines_ << QString::fromUtf8(process_.readLine()).chopped(1);
        });
        process_.start(QStringLiteral(TRAY_HOST), arguments);
        started_ = process_.waitForStarted();
    }
    // Asks the host to leave by itself and kills it after five seconds, so a hung host cannot
    // outlive its test.
    ~TrayHost() {
        send(QStringLiteral("quit"));
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    bool started() const { return started_; }
    // The newline ends the command for the host's reader. Waiting for the bytes to be written
    // pushes them into the pipe at once, without relying on the event loop to run.
    void send(const QString &command) {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten();
    }
    // The first line from `from` on that starts with prefix, or "" when none came in time.
    QString awaitLine(const QString &prefix, qsizetype from = 0, int timeoutMs = 15000) {
        QString found;
        waitUntil(
            [&] {
                // Each poll scans again from the same index. That works because lines are appended
                // and not removed, so an index taken from lines().size() stays valid for the
                // host's whole life.
                for (qsizetype i = from; i < lines_.size(); ++i)
                    if (lines_[i].startsWith(prefix)) {
                        found = lines_[i];
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    // The host's state, asked after everything sent before has been handled.
    QString state() {
        // The index is taken before the command is sent, so an earlier "state" answer cannot be
        // mistaken for this one. The host runs its commands in order, which makes this call a
        // barrier as well.
        const qsizetype from = lines_.size();
        send(QStringLiteral("state"));
        return awaitLine(QStringLiteral("state "), from);
    }
    const QStringList &lines() const { return lines_; }
    qsizetype count(const QString &line) const { return lines_.count(line); }

private:
    QProcess process_;
    QStringList lines_;
    bool started_ = false;
};

// Picks one value out of a "state a=1 b=2" line. The blank in front of the key makes the whole
// name match, and since the tip comes last, text inside it such as " shown=1" cannot hide the real
// field. An absent field and an empty tip both give an empty string.
QString field(const QString &state, const QString &name) {
    const QString key = QLatin1Char(' ') + name + QLatin1Char('=');
    const qsizetype at = state.indexOf(key);
    if (at < 0) return {};
    const qsizetype start = at + key.size();
    if (name == QLatin1String("tip")) return state.mid(start); // the tip is last, blanks and all
    return state.mid(start).section(QLatin1Char(' '), 0, 0);
}

// True when the program started, ended within 15 seconds and returned 0. A program that is not
// installed gives false, since there is no process to wait for.
bool runTool(const QString &display, const QString &program, const QStringList &arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    return tool.waitForFinished(15000) && tool.exitCode() == 0;
}

// The X server runs nothing that holds a notification area, so the host must report it as
// unavailable, and both Add and Update must answer 0 instead of claiming an icon nobody sees.
TEST(SystemTrayDesktop, WithoutNotificationAreaTheHostIsToldNoIconShows) {
    XvfbDisplay display(640, 480);
    ASSERT_TRUE(display.isRunning()) << qPrintable(display.errorText());
    TrayHost host(display.name());
    ASSERT_TRUE(host.started());
    const QString before = host.state();
    EXPECT_EQ(field(before, QStringLiteral("available")), QStringLiteral("0"))
        << qPrintable(before);
    host.send(QStringLiteral("tip Ready"));
    host.send(QStringLiteral("add"));
    EXPECT_EQ(host.awaitLine(QStringLiteral("add ")), QStringLiteral("add 0"));
    const QString after = host.state();
    EXPECT_EQ(field(after, QStringLiteral("shown")), QStringLiteral("0"));
    EXPECT_EQ(field(after, QStringLiteral("window")), QStringLiteral("0"));
    host.send(QStringLiteral("update Minimized"));
    EXPECT_EQ(host.awaitLine(QStringLiteral("update ")), QStringLiteral("update 0"));
}

// Brings up the display, then trayer on it, then the host, and lets a test begin once the host
// sees a notification area. A failed step ends SetUp, so TearDown has to cope with a host that was
// not created.
class TrayerDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.isRunning()) << qPrintable(display_.errorText());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display_.name());
        trayer_.setProcessEnvironment(environment);
        trayer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        trayer_.start(QStringLiteral("trayer"),
                      {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                       QStringLiteral("left"), QStringLiteral("--height"), QStringLiteral("32")});
        ASSERT_TRUE(trayer_.waitForStarted()) << "trayer is not installed";
        // hostArguments() is virtual and is called here, not in a constructor, so a derived
        // fixture's arguments reach the host.
        host_ = std::make_unique<TrayHost>(display_.name(), hostArguments());
        ASSERT_TRUE(host_->started());
        // The notification area exists once trayer owns its selection.
        ASSERT_TRUE(waitUntil([&] {
            return field(host_->state(), QStringLiteral("available")) == QLatin1String("1");
        }));
    }
    virtual QStringList hostArguments() const { return {}; }
    void TearDown() override {
        // The host goes first, so it can take its icon away and quit while trayer and the display
        // are still running.
        host_.reset();
        trayer_.terminate();
        if (!trayer_.waitForFinished(5000)) trayer_.kill();
    }

    // Adds the icon and answers its window once the desktop has embedded it.
    QString addIcon(const QString &tip) {
        host_->send(QStringLiteral("tip ") + tip);
        host_->send(QStringLiteral("add"));
        EXPECT_EQ(host_->awaitLine(QStringLiteral("add ")), QStringLiteral("add 1"));
        QString window;
        // The window is "0" until the icon's window is visible, so the state is asked repeatedly.
        // If that does not happen in time, "0" is returned and callers have to check for it.
        waitUntil([&] {
            window = field(host_->state(), QStringLiteral("window"));
            return window != QLatin1String("0");
        });
        return window;
    }
    bool xdotool(const QStringList &arguments) {
        return runTool(display_.name(), QStringLiteral("xdotool"), arguments);
    }
    // The first click may come before trayer has embedded the icon and be lost on the way: it
    // is given again until the host answers it.
    bool firstClickAnswered(const QString &window, const QString &button, const QString &answer) {
        // Up to five clicks, each given three seconds. The starting index is taken afresh for each
        // attempt, and a failing xdotool ends the loop at once, since repeating the click would
        // not help. A click that was answered late can leave more than one pair of events in the
        // log.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qsizetype from = host_->lines().size();
            if (!clickIcon(window, button)) return false;
            if (!host_->awaitLine(answer, from, 3000).isEmpty()) return true;
        }
        return false;
    }
    // Moves the pointer to (6, 6) inside the icon's window and clicks there. A repeat of 2 sends
    // two clicks 60 ms apart, close enough to count as a double click.
    bool clickIcon(const QString &window, const QString &button, int repeat = 1) {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                        QStringLiteral("6"), QStringLiteral("6"), QStringLiteral("click"),
                        QStringLiteral("--repeat"), QString::number(repeat),
                        QStringLiteral("--delay"), QStringLiteral("60"), button});
    }

    // Members are destroyed in reverse order, so the display, declared first, outlasts the two
    // processes that draw on it.
    XvfbDisplay display_{800, 600};
    QProcess trayer_;
    std::unique_ptr<TrayHost> host_;
};

TEST_F(TrayerDesktop, IconShowsWithItsTipCutTo64Characters) {
    // The 64th character is an "E" among the "t"s, which pins the cut exactly: a cut at 63 would
    // lose the "E", and a cut at 65 would add a "t" after it.
    const QString tip = QString(80, QLatin1Char('t')).replace(63, 1, QLatin1Char('E'));
    const QString window = addIcon(tip);
    ASSERT_NE(window, QStringLiteral("0"));
    const QString state = host_->state();
    EXPECT_EQ(field(state, QStringLiteral("shown")), QStringLiteral("1"));
    EXPECT_EQ(field(state, QStringLiteral("tip")), tip.left(64));
    EXPECT_EQ(field(state, QStringLiteral("menu")), QStringLiteral("0")) << "no Qt context menu";

    // The host passes a null picture with this command, so the new tip has to be taken on its own.
    host_->send(QStringLiteral("update Minimized - Click to restore window"));
    EXPECT_EQ(host_->awaitLine(QStringLiteral("update ")), QStringLiteral("update 1"));
    EXPECT_EQ(field(host_->state(), QStringLiteral("tip")),
              QStringLiteral("Minimized - Click to restore window"));
}

// Under the control's own rule, an icon added with an empty tip stays without one: the update
// still succeeds with 1, yet the shown tip remains empty.
TEST_F(TrayerDesktop, AnIconAddedWithoutTipShowsNoneLater) {
    host_->send(QStringLiteral("add"));
    EXPECT_EQ(host_->awaitLine(QStringLiteral("add ")), QStringLiteral("add 1"));
    host_->send(QStringLiteral("update Later"));
    EXPECT_EQ(host_->awaitLine(QStringLiteral("update ")), QStringLiteral("update 1"));
    EXPECT_TRUE(field(host_->state(), QStringLiteral("tip")).isEmpty());
}

// The baby monitor's rule: the tip is set after Add, and every change shows, cut to 63.
class TrayerDesktopModuleTip : public TrayerDesktop {
protected:
    QStringList hostArguments() const override { return {QStringLiteral("--module")}; }
};

TEST_F(TrayerDesktopModuleTip, EveryTipChangeShowsCutTo63Characters) {
    host_->send(QStringLiteral("add"));
    EXPECT_EQ(host_->awaitLine(QStringLiteral("add ")), QStringLiteral("add 1"));
    // 12 characters and 88 dots make 100, well over the limit. The shown tip is then the 12
    // characters and the first 51 dots, one character shorter than the control's rule allows.
    const QString tip = QStringLiteral("Nidora,Ready") + QString(88, QLatin1Char('.'));
    host_->send(QStringLiteral("update ") + tip);
    EXPECT_EQ(host_->awaitLine(QStringLiteral("update ")), QStringLiteral("update 1"));
    EXPECT_EQ(field(host_->state(), QStringLiteral("tip")), tip.left(63));
}

TEST_F(TrayerDesktop, ClicksBecomeEventsAndTheMenuOpensOncePerRightClick) {
    const QString window = addIcon(QStringLiteral("Ready"));
    ASSERT_NE(window, QStringLiteral("0"));

    ASSERT_TRUE(firstClickAnswered(window, QStringLiteral("1"), QStringLiteral("MouseUp 1")));
    const qsizetype afterLeft = host_->lines().size();
    // The counts are compared with each other and not with 1, because the first click may have
    // been given more than once.
    EXPECT_EQ(host_->count(QStringLiteral("MouseDown 1")),
              host_->count(QStringLiteral("MouseUp 1")));

    ASSERT_TRUE(clickIcon(window, QStringLiteral("3")));
    // The menu must be open before Escape is sent, or the key would reach no menu. The host opens
    // it inside its MouseDown handler, which blocks until the menu closes, so "MouseUp 2" can come
    // only after the Escape.
    EXPECT_FALSE(host_->awaitLine(QStringLiteral("menu shown"), afterLeft).isEmpty());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_FALSE(host_->awaitLine(QStringLiteral("MouseUp 2"), afterLeft).isEmpty());
    host_->state(); // everything the click caused has been handled
    EXPECT_EQ(host_->count(QStringLiteral("MouseDown 2")), 1);
    EXPECT_EQ(host_->count(QStringLiteral("menu shown")), 1);
    const qsizetype afterRight = host_->lines().size();

    ASSERT_TRUE(clickIcon(window, QStringLiteral("1"), 2));
    EXPECT_FALSE(host_->awaitLine(QStringLiteral("DblClick 1"), afterRight).isEmpty());

    // X delivers the clicks in order: whatever the middle button raised comes before the
    // left click that follows it.
    const qsizetype afterDouble = host_->lines().size();
    ASSERT_TRUE(clickIcon(window, QStringLiteral("2")));
    ASSERT_TRUE(clickIcon(window, QStringLiteral("1")));
    ASSERT_FALSE(host_->awaitLine(QStringLiteral("MouseUp 1"), afterDouble).isEmpty());
    // The whole tail of the log is compared, so a single extra line from the middle button would
    // fail the test.
    EXPECT_EQ(host_->lines().mid(afterDouble),
              (QStringList{QStringLiteral("MouseDown 1"), QStringLiteral("MouseUp 1")}))
        << "the middle button raises nothing";
}

} // namespace
