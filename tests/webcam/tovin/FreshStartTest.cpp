// The webcam as a new user first meets it: started from a folder of its own with nothing laid
// out, and a first run whose settings have not been confirmed yet, answered as a user answers
// it: Return on the first-run box, Escape or OK in the settings dialog, then the toolbar.
#include "common/settingsdialog/WebServerPage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/MainModule.h"
#include "webcam/webserver/WebServer.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <functional>

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/UnusedPort.h"

using namespace tovin_tests;
using settingsdialog::frmAllSettings;
using testing_support::waitUntil;

TEST(TovinFreshFolder, MakesItsWebRootAndAnswersLiveImages) {
    TovinProcess webcam;
    ASSERT_TRUE(QDir(webcam.file(QStringLiteral("public_html"))).removeRecursively());
    const quint16 port = testing_support::unusedPort();
    webcam.useItsSettings();
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
    webcam.start();
    ASSERT_TRUE(waitUntil([&] { return listensOn(port); }));
    const QByteArray body = runCommand(
        QStringLiteral("curl"),
        {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-m"), QStringLiteral("5"),
         QStringLiteral("http://127.0.0.1:%1/zvh_execute$thumb").arg(port)});
    EXPECT_EQ(decodeJpegBytes(body).size(), QSize(160, 120));
    // Made empty: what is in it now is only the answered picture.
    EXPECT_EQ(QDir(webcam.file(QStringLiteral("public_html"))).entryList(QDir::Files),
              QStringList{QStringLiteral("LIVEZELP.jpg")});
    EXPECT_EQ(webcam.terminate(), 0);
}

namespace {

// Runs inside the first run's settings dialog once it shows, then closes it with its button.
void whileTheSettingsShow(const std::function<void(frmAllSettings &)> &work, bool confirm) {
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, work, confirm] {
        auto *dialog = qobject_cast<frmAllSettings *>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        work(*dialog);
        if (confirm)
            dialog->OK_Button_Click();
        else
            dialog->Cancel_Button_Click();
    });
    poll->start();
}

} // namespace

TEST_F(MasterTest, AFirstRunListensOnlyOnceItsSettingsAreConfirmed) {
    struct Row {
        const char *name;
        const char *storedOnline; // nullptr: missing, as on a fresh install
        bool switchedInTheDialog;
        bool confirm;
        bool listensAfter;
    };
    const Row rows[] = {
        {"fresh, confirmed", nullptr, false, true, true},
        {"fresh, cancelled", nullptr, false, false, false},
        {"stored off, confirmed", "No", false, true, false},
        {"stored off, switched on in the dialog, confirmed", "No", true, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const quint16 port = testing_support::unusedPort();
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
        // A fresh install has no key; its default is to listen.
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Online"),
                     row.storedOnline ? QLatin1String(row.storedOnline) : QStringLiteral("Yes"));
        writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("YES"));
        webcam::Master &master = load();
        master.show();
        EXPECT_FALSE(listensOn(port));
        bool listenedWhileShown = true;
        QString buttonShown;
        whileTheSettingsShow(
            [&](frmAllSettings &dialog) {
                listenedWhileShown = listensOn(port) || master.www->Online();
                if (row.switchedInTheDialog) dialog.WebServer->EnableServer_Click();
                buttonShown = dialog.WebServer->EnableServer->text();
                // The port the dialog shows is the one the confirmed start will listen on.
                EXPECT_EQ(dialog.WebServer->StreamPort->text(), QString::number(port));
            },
            row.confirm);
        ui::DialogSeam::clear();
        ui::DialogSeam::push(ui::vbOK);
        webcam::FirstRun();
        EXPECT_FALSE(listenedWhileShown);
        // The dialog's switch shows what the confirmation will do, not the held server.
        EXPECT_EQ(buttonShown, row.storedOnline && !row.switchedInTheDialog
                                   ? QStringLiteral("Go Online")
                                   : QStringLiteral("Go Offline"));
        EXPECT_EQ(listensOn(port), row.listensAfter);
        EXPECT_EQ(master.MasterToolbar->button(QStringLiteral("stream")).Value(),
                  row.listensAfter ? 1 : 0);
        unload();
    }
}

namespace {

// Runs its action once on the modal window of type Window when one shows, as a user answers a
// window once it has appeared; does nothing once it has gone out of scope.
template <typename Window> class WhenShown {
public:
    explicit WhenShown(std::function<void(Window &)> action)
        : action_(std::move(action)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
            if (!window || !window->isVisible()) return;
            timer_.stop();
            action_(*window);
        });
        timer_.start();
    }

private:
    std::function<void(Window &)> action_;
    QTimer timer_;
};

void click(ui::ToolbarButton &button) {
    QTest::mouseClick(button.widget(), Qt::LeftButton);
}

enum class FirstRunEnd { Cancelled, Confirmed };

// Return on the first-run box, then Escape or a click on OK in the settings dialog.
void answerTheFirstRun(FirstRunEnd end) {
    ui::DialogSeam::clear();
    WhenShown<QMessageBox> box([](QMessageBox &shown) { QTest::keyClick(&shown, Qt::Key_Return); });
    WhenShown<frmAllSettings> settings([end](frmAllSettings &dialog) {
        if (end == FirstRunEnd::Confirmed)
            QTest::mouseClick(dialog.OK_Button, Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    webcam::FirstRun();
}

struct SettingsSeen {
    QString portShown;
    bool closedByOk = false;
    QStringList refusals; // what the boxes that refused OK said
};

// Opens the settings dialog with the toolbar's button, reads the port it shows and clicks OK;
// a box refusing OK is answered, and the dialog is then left with Escape.
SettingsSeen confirmTheSettings(webcam::Master &master) {
    SettingsSeen seen;
    WhenShown<frmAllSettings> settings([&seen](frmAllSettings &dialog) {
        seen.portShown = dialog.WebServer->StreamPort->text();
        WhenShown<QMessageBox> refusal([&seen](QMessageBox &box) {
            seen.refusals << box.text();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.OK_Button, Qt::LeftButton);
        seen.closedByOk = !dialog.isVisible();
        if (!seen.closedByOk) QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    click(master.MasterToolbar->button(QStringLiteral("settings")));
    return seen;
}

} // namespace

TEST_F(MasterTest, AfterTheFirstRunTheServerAndTheSettingsKeepTheUsersPort) {
    struct Row {
        const char *name;
        FirstRunEnd end;
        bool webserverClicked; // before the settings are opened
    };
    const Row rows[] = {
        {"cancelled, Webserver, then the settings", FirstRunEnd::Cancelled, true},
        {"cancelled, then the settings", FirstRunEnd::Cancelled, false},
        {"confirmed, then the settings", FirstRunEnd::Confirmed, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const quint16 port = testing_support::unusedPort();
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Online"), QStringLiteral("Yes"));
        writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"), QStringLiteral("YES"));
        webcam::Master &master = load();
        master.show();
        answerTheFirstRun(row.end);
        const bool confirmed = row.end == FirstRunEnd::Confirmed;
        EXPECT_EQ(listensOn(port), confirmed);
        EXPECT_EQ(master.www->Port(), port);
        if (row.webserverClicked) {
            click(master.MasterToolbar->button(QStringLiteral("stream")));
            EXPECT_TRUE(master.www->Online());
            EXPECT_EQ(master.www->Port(), port);
            EXPECT_TRUE(listensOn(port));
        }
        const SettingsSeen seen = confirmTheSettings(master);
        EXPECT_EQ(seen.portShown, QString::number(port));
        EXPECT_TRUE(seen.closedByOk);
        EXPECT_EQ(seen.refusals, QStringList());
        EXPECT_EQ(readSetting(QStringLiteral("WWW"), QStringLiteral("Port")),
                  QString::number(port));
        EXPECT_EQ(master.www->Port(), port);
        unload();
    }
}

TEST_F(MasterTest, APortTypedInTheSettingsIsListenedOnUnlessTheServerWasSwitchedOff) {
    // Another program holds a port on every interface, as one often holds 8080.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    struct Row {
        const char *name;
        bool storedPortTaken;
        bool goOffline; // in the dialog, before OK
        bool listensAfter;
    };
    const Row rows[] = {
        {"the stored port taken, another typed in", true, false, true},
        {"listening, Go Offline, another port typed in", false, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const quint16 stored =
            row.storedPortTaken ? holder.serverPort() : testing_support::unusedPort();
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(stored));
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Online"), QStringLiteral("Yes"));
        webcam::Master &master = load();
        master.show();
        ASSERT_EQ(master.www->Online(), !row.storedPortTaken);
        const quint16 typed = testing_support::unusedPort();
        WhenShown<frmAllSettings> settings([&](frmAllSettings &dialog) {
            dialog.MasterFolder->setCurrentIndex(4);
            if (row.goOffline) QTest::mouseClick(dialog.WebServer->EnableServer, Qt::LeftButton);
            dialog.WebServer->StreamPort->selectAll();
            QTest::keyClicks(dialog.WebServer->StreamPort, QString::number(typed));
            QTest::mouseClick(dialog.OK_Button, Qt::LeftButton);
        });
        ui::ToolbarButton &stream = master.MasterToolbar->button(QStringLiteral("stream"));
        click(master.MasterToolbar->button(QStringLiteral("settings")));
        EXPECT_EQ(readSetting(QStringLiteral("WWW"), QStringLiteral("Port")),
                  QString::number(typed));
        EXPECT_EQ(listensOn(typed), row.listensAfter);
        EXPECT_EQ(readSetting(QStringLiteral("WWW"), QStringLiteral("Online")),
                  row.listensAfter ? QStringLiteral("Yes") : QStringLiteral("No"));
        // "Webserver" shows what the server does, and its next click turns it the other way.
        EXPECT_EQ(stream.Value(), row.listensAfter ? 1 : 0);
        EXPECT_FALSE(master.statusText().startsWith(QStringLiteral("The web server cannot")));
        click(stream);
        EXPECT_EQ(listensOn(typed), !row.listensAfter);
        EXPECT_EQ(master.www->Online(), !row.listensAfter);
        unload();
    }
}

TEST_F(MasterTest, NothingIsAnnouncedUntilTheServerListensAndThenWithItsPort) {
    RecordingHttpServer directory;
    writeSetting(QStringLiteral("WWW"), QStringLiteral("Directory"), directory.hostAndPort());
    struct Row {
        const char *name;
        bool firstRun; // else the server is stored off and switched on with its button
    };
    const Row rows[] = {{"first run, confirmed", true}, {"stored off, Webserver", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype announced = directory.targets().size();
        const quint16 port = testing_support::unusedPort();
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Online"),
                     row.firstRun ? QStringLiteral("Yes") : QStringLiteral("No"));
        writeSetting(QStringLiteral("FT"), QStringLiteral("FIRSTTIME"),
                     row.firstRun ? QStringLiteral("YES") : QStringLiteral("NO"));
        webcam::Master &master = load();
        master.show();
        for (int tick = 1; tick <= 21; ++tick)
            master.PublishTimer->fire();
        EXPECT_EQ(directory.targets().size(), announced) << "announced while nothing listens";

        if (row.firstRun)
            answerTheFirstRun(FirstRunEnd::Confirmed);
        else
            click(master.MasterToolbar->button(QStringLiteral("stream")));
        ASSERT_TRUE(listensOn(port));
        ASSERT_TRUE(waitUntil([&] { return directory.targets().size() == announced + 1; }));
        const QUrlQuery query(directory.targets().last().section(QLatin1Char('?'), 1));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("ip"), QUrl::FullyDecoded),
                  QStringLiteral("http://%1:%2/").arg(master.www->LocalIp()).arg(port));
        // Then on the usual rhythm.
        for (int tick = 1; tick <= 20; ++tick)
            master.PublishTimer->fire();
        EXPECT_EQ(directory.targets().size(), announced + 1);
        unload();
    }
}
