// The webcam's end as a user brings it about: a termination request in the middle of the first
// run, the close box or a termination request while web clients keep asking for live images,
// and a termination request while the password prompt's "Incorrect Password." box waits. Its
// windows are on a private X display and are answered through it, as a user would.
#include "tests/platform/screen/XdoTool.h"
#include "tests/platform/screen/XvfbDisplay.h"
#include "tests/webcam/tovin/TovinFixture.h"

#include "common/programsettings/ProgramSettings.h"
#include "tests/support/UnusedPort.h"

#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tovin_tests;
using testing_support::waitUntil;

namespace {

const QString WindowTitle = QStringLiteral("^Velstro Webcam");

class WebcamOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        desktop_ = std::make_unique<XvfbDisplay>(1024, 768);
        ASSERT_TRUE(desktop_->isRunning()) << desktop_->errorText().toStdString();
    }

    QString display() const { return desktop_->name(); }
    QStringList windows() const { return xdo::visibleWindows(display(), WindowTitle); }
    // Waits until at least this many of the webcam's windows show; the newest of them.
    QString waitForWindows(int count) const {
        QStringList shown;
        waitUntil([&] { return (shown = windows()).size() >= count; });
        return shown.size() >= count ? shown.back() : QString();
    }

    std::unique_ptr<XvfbDisplay> desktop_;
};

// Live-image clients that ask again as soon as an answer has come, until the webcam stops
// taking connections. Every answer is kept whole as it arrived.
class LiveClients {
public:
    LiveClients(quint16 port, int count)
        : port_(port) {
        for (int i = 0; i < count; ++i)
            ask();
    }
    ~LiveClients() {
        for (QTcpSocket *client : clients_)
            client->disconnect();
        qDeleteAll(clients_);
    }

    const std::vector<QByteArray> &answers() const { return answers_; }
    int picturesAnswered() const { return pictures_; }
    bool allGone() const { return open_ == 0; }

private:
    void ask() {
        auto *client = new QTcpSocket;
        clients_.push_back(client);
        ++open_;
        auto *received = new QByteArray;
        QObject::connect(client, &QTcpSocket::connected, client,
                         [client] { client->write("GET /zvh_execute$webcam HTTP/1.0\r\n\r\n"); });
        QObject::connect(client, &QTcpSocket::readyRead, client,
                         [client, received] { received->append(client->readAll()); });
        QObject::connect(client, &QAbstractSocket::errorOccurred, client, [this, client, received] {
            // The answer ends with the connection; a refused connection means the webcam has
            // stopped taking them.
            const bool refused = client->error() == QAbstractSocket::ConnectionRefusedError;
            received->append(client->readAll());
            finish(client, received, refused);
        });
        client->connectToHost(QHostAddress::LocalHost, port_);
    }

    void finish(QTcpSocket *client, QByteArray *received, bool refused) {
        client->disconnect();
        --open_;
        if (!received->isEmpty()) {
            answers_.push_back(*received);
            if (received->startsWith("HTTP/1.1 200") || received->startsWith("HTTP/1.0 200"))
                ++pictures_;
        }
        delete received;
        if (!refused) ask();
    }

    quint16 port_;
    std::vector<QTcpSocket *> clients_;
    std::vector<QByteArray> answers_;
    int pictures_ = 0;
    int open_ = 0;
};

// An answer with a picture: its body is as long as its header says and the decoder opens it.
// Answers without a picture (the camera already gone) pass as they are.
::testing::AssertionResult pictureIsWhole(const QByteArray &answer) {
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return ::testing::AssertionSuccess(); // cut before any answer began
    const QByteArray header = answer.left(headerEnd);
    if (!header.startsWith("HTTP/1.1 200") && !header.startsWith("HTTP/1.0 200"))
        return ::testing::AssertionSuccess();
    const QByteArray body = answer.mid(headerEnd + 4);
    for (const QByteArray &line : header.split('\n')) {
        if (!line.toLower().startsWith("content-length:")) continue;
        const qsizetype announced = line.mid(15).trimmed().toLongLong();
        if (body.size() != announced)
            return ::testing::AssertionFailure()
                   << "a picture of " << announced << " bytes arrived with " << body.size();
    }
    if (decodeJpegBytes(body).isNull())
        return ::testing::AssertionFailure() << "a picture the decoder refuses";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(WebcamOnDisplay, TerminationEndsTheFirstRunWhereverItWaits) {
    struct Row {
        const char *name;
        int signal;
        bool settingsOpen; // the box answered through the X server, the settings dialog up
    };
    const Row rows[] = {
        {"SIGTERM during the first-run box", SIGTERM, false},
        {"SIGINT during the first-run box", SIGINT, false},
        {"SIGTERM during the settings dialog", SIGTERM, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TovinProcess webcam(FirstRun::Pending);
        webcam.useDisplay(display());
        webcam.start();
        // The main window, then the first-run box over it.
        const QString box = waitForWindows(2);
        ASSERT_FALSE(box.isEmpty());
        if (row.settingsOpen) {
            ASSERT_TRUE(xdo::pressKey(display(), box, QStringLiteral("Return")));
            ASSERT_TRUE(waitUntil([&] {
                const QStringList shown = windows();
                return shown.size() >= 2 && !shown.contains(box);
            }));
        }
        EXPECT_EQ(webcam.terminate(row.signal), 0);
        EXPECT_TRUE(webcam.endedNormally());
        // Ended as a close ends it: the window's place is kept.
        webcam.useItsSettings();
        EXPECT_NE(readSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH")),
                  QStringLiteral("<missing>"));
    }
}

TEST_F(WebcamOnDisplay, EndingWhileTenClientsAskForLiveImagesLeavesEveryPictureWhole) {
    enum class End { CloseBox, Termination };
    struct Row {
        const char *name;
        End end;
    };
    const Row rows[] = {
        {"close box", End::CloseBox},  {"SIGTERM", End::Termination}, {"close box", End::CloseBox},
        {"SIGTERM", End::Termination}, {"close box", End::CloseBox},  {"SIGTERM", End::Termination},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TovinProcess webcam;
        webcam.useDisplay(display());
        const quint16 port = testing_support::unusedPort();
        writeSetting(QStringLiteral("WWW"), QStringLiteral("Port"), QString::number(port));
        webcam.start();
        const QString master = waitForWindows(1);
        ASSERT_FALSE(master.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return listensOn(port); }));
        LiveClients clients(port, 10);
        ASSERT_TRUE(waitUntil([&] { return clients.picturesAnswered() >= 10; }));
        if (row.end == End::CloseBox) {
            // The caption strip's last button, at the window's top right.
            const xdo::Geometry size = xdo::geometryOf(display(), master);
            ASSERT_TRUE(xdo::clickAt(display(), master, size.width - 24, 17));
            EXPECT_EQ(webcam.waitForEnd(), 0);
        } else {
            EXPECT_EQ(webcam.terminate(), 0);
        }
        EXPECT_TRUE(webcam.endedNormally());
        // Ended cleanly, it leaves no lock behind.
        EXPECT_FALSE(QFile::exists(webcam.configFolder() + QStringLiteral("/tovin.lock")));
        EXPECT_TRUE(waitUntil([&] { return clients.allGone(); }));
        for (const QByteArray &answer : clients.answers())
            EXPECT_TRUE(pictureIsWhole(answer));
    }
}

TEST_F(WebcamOnDisplay, TerminationWhileAWrongPasswordIsToldEndsTheProgram) {
    TovinProcess webcam;
    webcam.useDisplay(display());
    writeSetting(QStringLiteral("PREF"), QStringLiteral("USEPASS"), QStringLiteral("1"));
    programsettings::WriteProtectedSetting(QStringLiteral("VELSTRO"), QStringLiteral("PREF"),
                                           QStringLiteral("PASSWORD"), QStringLiteral("secret"));
    webcam.start();
    const QString master = waitForWindows(1);
    ASSERT_FALSE(master.isEmpty());
    // "Settings", the third button of the toolbar under the caption strip, asks first.
    ASSERT_TRUE(xdo::clickAt(display(), master, 183, 58));
    const QString prompt = waitForWindows(2);
    ASSERT_FALSE(prompt.isEmpty());
    ASSERT_TRUE(xdo::run(display(), {"windowfocus", "--sync", prompt, "type", "wrong"}));
    ASSERT_TRUE(xdo::pressKey(display(), prompt, QStringLiteral("Return")));
    // "Incorrect Password." over the prompt.
    ASSERT_FALSE(waitForWindows(3).isEmpty());
    EXPECT_EQ(webcam.terminate(), 0);
    EXPECT_TRUE(webcam.endedNormally());
}
