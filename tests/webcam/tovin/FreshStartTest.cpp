// The webcam as a new user first meets it: started from a folder of its own with nothing laid
// out, and a first run whose settings have not been confirmed yet.
#include "common/settingsdialog/WebServerPage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "tests/webcam/tovin/MasterFixture.h"
#include "tests/webcam/tovin/TovinFixture.h"
#include "webcam/MainModule.h"
#include "webcam/webserver/WebServer.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"

using namespace tovin_tests;
using settingsdialog::frmAllSettings;
using testing_support::waitUntil;

TEST(TovinFreshFolder, MakesItsWebRootAndAnswersLiveImages) {
    TovinProcess webcam;
    ASSERT_TRUE(QDir(webcam.file(QStringLiteral("public_html"))).removeRecursively());
    const quint16 port = freePort();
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
        const quint16 port = freePort();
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
