// Every enabled item of the main window's menus does something a user can see: a window, a
// dialog or message, a file or program started, or a change of state. The walk runs on a
// studio with no device, the shell's opener and the volume control replaced by a logging
// script; modal windows are closed as soon as they show.
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "studio/window/Master.h"
#include "tests/studio/support/StudioFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace studio;
using ui::DialogSeam;

namespace {

// What a user could notice, taken before and after each item.
struct Visible {
    size_t dialogs = 0;
    QStringList windows; // top-level windows shown, and the child windows with their places
    QStringList texts;   // status label, status bar, window caption
    QStringList checks;  // check marks of every menu item
    QByteArray log;      // programs started
    int modalsClosed = 0;
    bool mainWindowLoaded = true;
    bool operator==(const Visible &) const = default;
};

QStringList menuChecks(const Master &m) {
    QStringList checks;
    for (ui::MenuArray *menu : {m.FileMenu, m.EditMenu, m.ViewMenu, m.VideoMenu, m.AudioMenu,
                                m.SampleRateMenu, m.WindowMenu, m.HelpMenu})
        for (int i = 0; i < menu->count(); ++i)
            checks << QString::number(menu->item(i)->isChecked());
    return checks;
}

} // namespace

class MenuWalkTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        useDrivers("none");
        log = folder.file("started.log");
        const QString script = folder.file("logger");
        testing_support::writeFile(script, ("#!/bin/sh\necho \"$@\" >> '" + log + "'\n").toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        settings::saveSetting("MORVANEL", "Shell", "Opener", script);
        settings::saveSetting("MORVANEL", "Mixer", "Command", script + " volume");
        settings::saveSetting("MORVANEL", "Mixer", "RecordingCommand", script + " recording");
        settings::saveSetting("MORVANEL", "SystemInformation", "Command", "");
        // Any modal window (preferences, about, settings, codecs, full screen) is closed once
        // it shows, and counted.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++modalsClosed;
                modal->close();
            }
        });
        closer.start();
    }
    void TearDown() override {
        closer.stop();
        StudioFixture::TearDown();
    }

    Visible visible() {
        Visible v;
        v.dialogs = DialogSeam::shown().size();
        v.modalsClosed = modalsClosed;
        v.log = testing_support::readFile(log);
        v.mainWindowLoaded = Master::loaded();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible()) v.windows << window->metaObject()->className();
        if (!Master::loaded()) return v;
        Master &m = Master::instance();
        for (QMdiSubWindow *child : m.ClientArea->subWindowList()) {
            const QRect place = child->geometry();
            v.windows << child->windowTitle() + QString::asprintf(" %d,%d %dx%d", place.x(),
                                                                  place.y(), place.width(),
                                                                  place.height());
        }
        v.texts << m.StatusString->Caption() << m.windowTitle();
        for (int panel = 1; panel <= 4; ++panel)
            v.texts << m.MasterStatus->Panels(panel).Text();
        v.checks = menuChecks(m);
        return v;
    }

    QString log;
    QTimer closer;
    int modalsClosed = 0;
};

TEST_F(MenuWalkTest, EveryEnabledItemDoesSomethingVisible) {
    Master &m = Master::instance();
    m.show();
    const struct {
        const char *name;
        ui::MenuArray *menu;
    } menus[] = {{"File", m.FileMenu},     {"Edit", m.EditMenu},
                 {"View", m.ViewMenu},     {"Video", m.VideoMenu},
                 {"Audio", m.AudioMenu},   {"Sample rate", m.SampleRateMenu},
                 {"Window", m.WindowMenu}, {"Help", m.HelpMenu}};
    int walked = 0;
    for (const auto &menu : menus) {
        for (int index = 0; index < menu.menu->count(); ++index) {
            QAction *item = menu.menu->item(index);
            if (item->isSeparator() || item->menu() || !item->isEnabled()) continue;
            // "E&xit" closes the window: walked last.
            if (menu.menu == m.FileMenu && index == 11) continue;
            // Nothing is minimised, so there is nothing to line up.
            if (menu.menu == m.WindowMenu && index == 3) continue;
            SCOPED_TRACE(
                QString("%1 %2 %3").arg(menu.name).arg(index).arg(item->text()).toStdString());
            // Every question is answered with a cancel, so nothing is chosen or overwritten.
            for (int i = 0; i < 4; ++i)
                DialogSeam::pushCancel();
            const Visible before = visible();
            menu.menu->click(index);
            QApplication::processEvents();
            EXPECT_TRUE(testing_support::waitUntil([&] { return !(visible() == before); }))
                << "nothing visible happened";
            DialogSeam::clear();
            ++walked;
        }
    }
    EXPECT_GE(walked, 30);
    // The detector itself: lining up icons when none is minimised shows nothing.
    const Visible before = visible();
    m.WindowMenu->click(3);
    QApplication::processEvents();
    EXPECT_TRUE(visible() == before);
    m.FileMenu->click(11);
    EXPECT_FALSE(Master::loaded());
}

// An update host on a thread of its own, as the check blocks the studio while it asks: it
// answers one request with a list saying the running version is the newest.
class UpToDateHost {
public:
    UpToDateHost() {
        const testing_support::LoopbackListener listening = testing_support::listenOnLoopback(1);
        listener_ = listening.descriptor;
        port_ = listening.port;
        thread_ = std::thread([this] { answerOnce(); });
    }
    ~UpToDateHost() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Once it has answered, the request it had.
    bool answered() const { return answered_; }
    std::string request() const { return answered_ ? request_ : std::string(); }

private:
    void answerOnce() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 60000) <= 0) return; // the check never asked
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[4096];
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            request_.append(buffer, size_t(n));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 44\r\nConnection: "
                                   "close\r\n\r\nrivo2001 autoupdate file\r\nVERSION=20500037\r\n";
        ::write(client, answer.data(), answer.size());
        ::close(client);
        answered_ = true;
    }
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
    std::atomic<bool> answered_{false};
};

TEST_F(MenuWalkTest, CheckForUpgradesAsksForTheStudiosListAndAnUpToDateStudioKeepsRunning) {
    UpToDateHost host;
    settings::saveSetting("Sorbeck", "AutoUpdate", "UpdateHost",
                          QString("127.0.0.1:%1").arg(host.port()));
    Master &m = Master::instance();
    m.show();
    ASSERT_TRUE(m.HelpMenu->item(4)->isEnabled());
    // The update window is closed once the host has answered, never before it was asked.
    closer.stop();
    QTimer afterAnswer;
    afterAnswer.setInterval(20);
    QObject::connect(&afterAnswer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && host.answered()) {
            ++modalsClosed;
            modal->close();
        }
    });
    afterAnswer.start();
    m.HelpMenu->click(4);
    EXPECT_EQ(host.request().substr(0, 39), "GET /autoupdate/rivo2001.auf HTTP/1.1\r\n");
    EXPECT_GE(modalsClosed, 1) << "the update window showed";
    EXPECT_TRUE(Master::loaded());
}
