// The whole update check: a host's CheckForUpdate against Debian's nginx serving the update
// list, the installer and its signature, made with sign-update and a fresh key pair per run.
// The installer is a script that writes a marker; the message boxes are answered through the
// dialog seam. A peer of the test's own, on a thread of its own since the list's request
// blocks the test's thread, plays installers that are cut short or never come.
#include "controls/update/AutoUpdate.h"
#include "controls/update/SignedInstaller.h"
#include "controls/update/Update.h"
#include "controls/update/ctlWSDownloader.h"
#include "platform/com/ComServer.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Timer.h"
#include "tests/support/ControlLibrary.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnusedPort.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testing_support::NginxServer;
using testing_support::programPath;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::waitUntil;
using testing_support::writeFile;

namespace {

const QString Support = QStringLiteral("support@morvanel.net");
const QString DownloadError = QStringLiteral("Download Error.\nPlease try again.");
const QString UpToDate =
    QStringLiteral("This application is updated, there is no newer version available.");
const QString NoInformation =
    QStringLiteral("There is no information about this application.\nContact support: ") + Support +
    QStringLiteral(" or  www.morvanel.net");
const QString NetworkProblem =
    QStringLiteral("There is a problem in Morvanel Network, please contact: ") + Support;
const QString SocketProblem = QStringLiteral("There is a problem on socket:\n");

void setUpdateSetting(const char *key, const QString &value) {
    settings::saveSetting(QStringLiteral("Sorbeck"), QStringLiteral("AutoUpdate"),
                          QString::fromLatin1(key), value);
}

QString runTool(const QStringList &arguments) {
    QProcess tool;
    tool.start(programPath(QStringLiteral("sign-update")), arguments);
    tool.waitForFinished(30000);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
}

// A publisher: a key pair made by sign-update for this run only.
struct Publisher {
    TempFolder folder;
    QString secretKey = folder.file(QStringLiteral("secret.key"));
    QString publicKey = runTool({QStringLiteral("keygen"), secretKey});
    void sign(const QString &file) const { runTool({QStringLiteral("sign"), secretKey, file}); }
};

// The same bytes with the lowest bit of one of them turned over: other bytes, whatever they were.
QByteArray withBitFlipped(QByteArray bytes, int at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// Signs FILE holding SCRIPT with comment lines added until its signature begins with FIRST (one
// signature in 256 does), so that a spoiling that sets that byte would change nothing.
void signBeginningWith(const Publisher &publisher, const QString &file, const QByteArray &script,
                       char first) {
    for (int comment = 0; comment < 16384; ++comment) {
        writeFile(file, script + "# " + QByteArray::number(comment) + "\n");
        publisher.sign(file);
        if (readFile(file + ".sig").startsWith(first)) return;
    }
    FAIL() << "no signature began with " << int(first);
}

// An installer that leaves a marker naming itself when it runs.
QByteArray installerScript(const QString &marker, const QString &name) {
    return "#!/bin/sh\necho " + name.toUtf8() + " > '" + marker.toUtf8() + "'\n";
}

// Everything one check showed and did.
struct CheckRun {
    QString message;         // the last Message before the window went
    QString downloadingLine; // the animation's line while the download ran, its text showing
    bool windowClosedItself = false;
    int exitApplication = 0;
    QStringList boxes; // message boxes, in order
};

// Calls shown with each update window as it appears, before its check begins.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(std::function<void(AutoUpdate &)> shown)
        : shown_(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *window = qobject_cast<AutoUpdate *>(watched)) shown_(*window);
        return false;
    }

private:
    std::function<void(AutoUpdate &)> shown_;
};

// Runs a check to its end: a window that waits with "Exit" is closed with that button, as
// the user would, and so is one for which cancelWhen holds. The window is watched by a timer of the
// test's own that never waits inside its tick, so the window's own timers and sockets run as they
// do for users.
CheckRun runCheck(Update &update, const QString &application, double version,
                  const QString &installer, const QString &language = QString(),
                  const std::function<bool(AutoUpdate &)> &cancelWhen = {}) {
    constexpr int WatchIntervalMs = 10;
    constexpr int CheckTimeoutMs = 60000;
    CheckRun run;
    ui::DialogSeam::clear();
    for (int i = 0; i < 3; ++i)
        ui::DialogSeam::push(ui::vbOK);
    QSignalSpy exits(&update, &Update::ExitApplication);
    QPointer<AutoUpdate> window;
    bool clicked = false;
    ShowWatcher watcher([&](AutoUpdate &shown) {
        window = &shown;
        QObject::connect(shown.www, &ctlWSDownloader::DownloadStart, &shown, [&] {
            // Fifteen ticks bring the dots to where the download text shows.
            for (int tick = 0; tick < 15; ++tick)
                window->Timed->fire();
            run.downloadingLine = window->Message->Caption().section('\n', 1);
        });
        QObject::connect(&shown, &QDialog::finished, &shown,
                         [&] { run.message = window->Message->Caption(); });
    });
    QDeadlineTimer deadline(CheckTimeoutMs);
    QTimer watch;
    watch.setInterval(WatchIntervalMs);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window || !window->isVisible()) return;
        const bool stuck = deadline.hasExpired();
        if (stuck)
            ADD_FAILURE() << "the check did not end: " << window->Message->Caption().toStdString();
        if (stuck || window->CancelButton->text() == "Exit" ||
            (cancelWhen && cancelWhen(*window))) {
            clicked = true;
            window->CancelButton->click();
        }
    });
    watch.start();
    update.CheckForUpdateV2(application, version, installer, language);
    watch.stop();
    run.windowClosedItself = !clicked;
    run.exitApplication = static_cast<int>(exits.count());
    for (const auto &box : ui::DialogSeam::shown())
        run.boxes << box.text;
    ui::DialogSeam::clear();
    return run;
}

bool onOneFileSystem(const QString &first, const QString &second) {
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev;
}

QStringList leftCopies() {
    return QDir(SignedInstaller::copiesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// An update server of the test's own for installers nginx would send whole: it answers a
// signature request with 64 bytes and an installer request with a header promising more than
// it sends, then closes or falls silent. It runs on a thread, since the check's signature
// request blocks the test's thread.
class InstallerPeer {
public:
    enum class Ending { Close, Silence };

    explicit InstallerPeer(Ending ending)
        : ending_(ending) {
        const testing_support::LoopbackListener listening = testing_support::listenOnLoopback(8);
        listener_ = listening.descriptor;
        port_ = listening.port;
        thread_ = std::thread([this] { serve(); });
    }
    ~InstallerPeer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        for (int held : held_)
            ::close(held);
    }
    int port() const { return port_; }
    static QByteArray installerHead() { return QByteArray(500, 'x'); }

private:
    void serve() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t count = ::read(connection, buffer, sizeof(buffer));
                if (count <= 0) break;
                request.append(buffer, count);
            }
            const bool signature = request.left(request.indexOf('\n')).contains(".sig ");
            const QByteArray answer =
                signature ? "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n" + QByteArray(64, 's')
                          : "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + installerHead();
            (void)!::write(connection, answer.constData(), static_cast<size_t>(answer.size()));
            if (signature || ending_ == Ending::Close)
                ::close(connection);
            else
                held_.push_back(connection);
        }
    }

    Ending ending_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> held_;
};

// The update server: nginx with a list, installers and their signatures.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nginx.isRunning()) << nginx.failure().toStdString();
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        setUpdateSetting("UpdateHost", nginx.hostAndPort());
        setUpdateSetting("PublisherKey", publisher.publicKey);
        for (const char *name : {"setup", "de", "en", "deut"})
            publish(name);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // An installer named name on the server, signed, writing the marker "name" when run.
    void publish(const QString &name) {
        const QString file = nginx.file("installers/" + name + ".sh");
        writeFile(file, installerScript(marker, name));
        publisher.sign(file);
    }
    QString url(const QString &relative) const { return nginx.url(relative); }
    QString list(const QString &lines) {
        writeFile(nginx.file("autoupdate/studio.auf"), lines.toUtf8());
        return lines;
    }
    QString standardList(const QString &version = "VERSION=2010005") {
        return list("studio autoupdate file\r\n" + version + "\r\nThe new studio\r\n" +
                    url("installers/setup.sh") + "\r\nde  " + url("installers/de.sh") +
                    "\r\nDas neue Studio\r\nen  " + url("installers/en.sh") + "\r\n%0\r\ndeut" +
                    url("installers/deut.sh") + "\r\nDeutsch\r\n");
    }
    QString ranInstaller() const { return QString::fromUtf8(readFile(marker)).trimmed(); }

    NginxServer nginx;
    TempFolder local;
    TempFolder cache;
    Publisher publisher;
    QString marker = local.file("marker.txt");
    QString installer = local.file("studio_upgrade.sh");
};

} // namespace

TEST_F(UpdateCheck, ListDecidesMessageDownloadAndStart) {
    struct Row {
        const char *scenario;
        QString list; // "" for the standard list; "-" for none on the server
        double version;
        QString language;
        QString message; // "" when the installer starts and the window closes itself
        QString ran;     // the installer that ran, "" for none
        QStringList boxes;
        QString downloadingLine;
    };
    const QString header = "studio autoupdate file\r\n";
    const QString tail = "\r\nNew\r\n" + url("installers/setup.sh") + "\r\n";
    const Row rows[] = {
        {"same version", "", 2010005, "", UpToDate, "", {}, ""},
        {"newer version", "", 2010004, "", "", "setup", {"S"}, "The new studio"},
        {"newer version, VERSION 2010006",
         header + "VERSION=2010006" + tail,
         2010005,
         "",
         "",
         "setup",
         {"S"},
         "New"},
        {"header in other case",
         "STUDIO AutoUpdate FILE\r\nVERSION=9" + tail,
         1,
         "",
         "",
         "setup",
         {"S"},
         "New"},
        {"small-letter key", header + "version=9" + tail, 1, "", NetworkProblem, "", {}, ""},
        {"bare line feeds",
         "studio autoupdate file\nVERSION=9\nNew\n" + url("installers/setup.sh"),
         1,
         "",
         NoInformation,
         "",
         {},
         ""},
        {"404 page", "-", 1, "", NoInformation, "", {}, ""},
        {"two-letter language",
         "",
         1,
         "de",
         "",
         "de",
         {url("installers/de.sh")},
         "Das neue Studio"},
        {"%0 keeps line 2", "", 1, "en", "", "en", {url("installers/en.sh")}, "The new studio"},
        {"seven-letter language",
         "",
         1,
         "deutsch",
         "",
         "deut",
         {url("installers/deut.sh")},
         "Deutsch"},
        {"four-letter language without an entry", "", 1, "ital", "", "setup", {}, "The new studio"},
        {"no \"/\"",
         header + "VERSION=9\r\nNew\r\nhttp://127.0.0.1",
         1,
         "",
         DownloadError,
         "",
         {"S"},
         ""},
        {"https",
         header + "VERSION=9\r\nNew\r\n" + url("installers/setup.sh").replace("http:", "https:"),
         1,
         "",
         DownloadError,
         "",
         {"S"},
         ""},
        {"line break smuggled",
         header + "VERSION=9\r\nNew\r\n" + url("x y.sh"),
         1,
         "",
         DownloadError,
         "",
         {"S"},
         ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        QFile::remove(marker);
        QFile::remove(nginx.file("autoupdate/studio.auf"));
        if (row.list.isEmpty())
            standardList();
        else if (row.list != "-")
            list(row.list);
        Update update;
        const CheckRun run = runCheck(update, "Studio", row.version, installer, row.language);
        EXPECT_EQ(run.boxes, row.boxes);
        EXPECT_EQ(run.downloadingLine, row.downloadingLine);
        if (row.ran.isEmpty()) {
            EXPECT_EQ(run.message, row.message);
            EXPECT_FALSE(run.windowClosedItself);
            EXPECT_EQ(run.exitApplication, 0);
            EXPECT_FALSE(QFile::exists(marker));
            continue;
        }
        EXPECT_TRUE(run.windowClosedItself) << run.message.toStdString();
        EXPECT_EQ(run.message, "Installing new version...");
        EXPECT_EQ(run.exitApplication, 1);
        ASSERT_TRUE(waitUntil([&] { return ranInstaller() == row.ran; }))
            << ranInstaller().toStdString();
    }
}

TEST_F(UpdateCheck, OnlyTheInstallerThePublisherSignedRuns) {
    Publisher stranger;
    const QString setup = nginx.file("installers/setup.sh");
    const QByteArray script = readFile(setup);
    const QByteArray goodSignature = readFile(setup + ".sig");
    struct Row {
        const char *scenario;
        std::function<void()> prepare;
        bool runs;
    };
    const Row rows[] = {
        {"signed by the publisher", [] {}, true},
        {"signature of other bytes",
         [&] { writeFile(setup + ".sig", withBitFlipped(goodSignature, 0)); }, false},
        {"signature of other bytes whose first byte was 0x01",
         [&] {
             signBeginningWith(publisher, setup, script, '\x01');
             writeFile(setup + ".sig", withBitFlipped(readFile(setup + ".sig"), 0));
         },
         false},
        {"no signature", [&] { QFile::remove(setup + ".sig"); }, false},
        {"signature one byte short", [&] { writeFile(setup + ".sig", goodSignature.left(63)); },
         false},
        {"signed by someone else", [&] { stranger.sign(setup); }, false},
        {"installer cut short on the server",
         [&] { writeFile(setup, script.left(script.size() - 3)); }, false},
        {"installer changed on the server", [&] { writeFile(setup, script + "echo changed\n"); },
         false},
        {"no publisher key", [&] { setUpdateSetting("PublisherKey", ""); }, false},
        {"malformed publisher key", [&] { setUpdateSetting("PublisherKey", "not base64!"); },
         false},
        {"key of the wrong length",
         [&] { setUpdateSetting("PublisherKey", QByteArray(31, 'k').toBase64()); }, false},
    };
    standardList();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scenario);
        writeFile(setup, script);
        writeFile(setup + ".sig", goodSignature);
        setUpdateSetting("PublisherKey", publisher.publicKey);
        QFile::remove(marker);
        QDir(SignedInstaller::copiesFolder()).removeRecursively();
        row.prepare();

        Update update;
        const CheckRun run = runCheck(update, "studio", 1, installer);
        if (row.runs) {
            EXPECT_EQ(run.exitApplication, 1);
            ASSERT_TRUE(waitUntil([&] { return ranInstaller() == "setup"; }));
            // The copy that ran stays: the studio quits at once, the script is read after.
            EXPECT_EQ(leftCopies().size(), 1);
            continue;
        }
        EXPECT_EQ(run.message, DownloadError);
        EXPECT_EQ(run.exitApplication, 0);
        EXPECT_FALSE(QFile::exists(installer));
        EXPECT_TRUE(leftCopies().isEmpty());
        EXPECT_FALSE(QFile::exists(marker));
    }
}

TEST_F(UpdateCheck, NoAnswerFromTheUpdateHost) {
    const int closedPort = testing_support::unusedPort();
    const std::pair<QString, QString> rows[] = {
        {QString(), QStringLiteral("No update server is set.")},
        {QStringLiteral("127.0.0.1:%1").arg(closedPort), SocketProblem}};
    for (const auto &[host, message] : rows) {
        SCOPED_TRACE(host.toStdString());
        setUpdateSetting("UpdateHost", host);
        Update update;
        const CheckRun run = runCheck(update, "studio", 1, installer);
        EXPECT_EQ(run.message, message);
        EXPECT_EQ(run.exitApplication, 0);
    }
}

// A check that ends without a started installer raises nothing, also after one that did.
TEST_F(UpdateCheck, ExitApplicationOnlyForTheCheckThatStartedAnInstaller) {
    standardList();
    Update update;
    EXPECT_EQ(runCheck(update, "studio", 1, installer).exitApplication, 1);
    EXPECT_EQ(runCheck(update, "studio", 2010005, installer).exitApplication, 0);
    QVariantList arguments{"studio", 1.0, installer};
    QSignalSpy exits(&update, &Update::ExitApplication);
    ui::DialogSeam::push(ui::vbOK);
    static_cast<com::Dispatch &>(update).invoke(Update::DispCheckForUpdate, com::InvokeKind::Method,
                                                arguments);
    EXPECT_EQ(exits.count(), 1);
}

// A host may save the installer on another file system than the one holding the private copies
// (a download folder in memory or on another disk): the signed installer runs all the same.
TEST_F(UpdateCheck, InstallerSavedOnAnotherFileSystemRuns) {
    QTemporaryDir inMemory(QStringLiteral("/dev/shm/morvanel-update-XXXXXX"));
    if (!inMemory.isValid() || onOneFileSystem(inMemory.path(), cache.path()))
        GTEST_SKIP() << "no file system in memory apart from the temporary folders";
    standardList();
    Update update;
    const CheckRun run = runCheck(update, "studio", 1, inMemory.filePath("studio_upgrade.sh"));
    EXPECT_EQ(run.message, "Installing new version...");
    EXPECT_EQ(run.exitApplication, 1);
    ASSERT_TRUE(waitUntil([&] { return ranInstaller() == "setup"; }))
        << ranInstaller().toStdString();
    EXPECT_EQ(leftCopies().size(), 1);
}

TEST_F(UpdateCheck, DecimalCommaLocaleGivesTheSameVerdicts) {
    standardList();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Update update;
    EXPECT_EQ(runCheck(update, "studio", 2010005, installer).message, UpToDate);
    EXPECT_EQ(runCheck(update, "studio", 2010006, installer).message, UpToDate);
    const CheckRun newer = runCheck(update, "studio", 2010004, installer);
    EXPECT_EQ(newer.exitApplication, 1);
}

TEST_F(UpdateCheck, DownloadCutShortOrCancelledLeavesNoInstaller) {
    for (const auto ending : {InstallerPeer::Ending::Close, InstallerPeer::Ending::Silence}) {
        const bool silent = ending == InstallerPeer::Ending::Silence;
        SCOPED_TRACE(silent ? "silence, then Cancel" : "closed short of its length");
        InstallerPeer peer(ending);
        list("studio autoupdate file\r\nVERSION=9\r\nNew\r\n" +
             QStringLiteral("http://127.0.0.1:%1/setup.sh").arg(peer.port()));
        Update update;
        // The part already written shows the download under way when the user cancels.
        QSize barShown;
        const auto partWritten = [&barShown](AutoUpdate &window) {
            if (window.www->pgBar->value() != InstallerPeer::installerHead().size()) return false;
            barShown = window.www->pgBar->visibleRegion().boundingRect().size();
            return true;
        };
        const CheckRun run = runCheck(update, "studio", 1, installer, {},
                                      silent ? partWritten : std::function<bool(AutoUpdate &)>());
        EXPECT_EQ(run.exitApplication, 0);
        EXPECT_FALSE(QFile::exists(installer));
        EXPECT_TRUE(leftCopies().isEmpty());
        if (silent) {
            EXPECT_TRUE(run.message.startsWith("Downloading") ||
                        run.message.startsWith("There is a newer version"))
                << run.message.toStdString();
            EXPECT_GE(barShown.height(), 10) << "the progress bar has no room in the window";
            EXPECT_GE(barShown.width(), 100);
        } else
            EXPECT_EQ(run.message, DownloadError);
    }
}

TEST(Sorbeck, RegistersBothControlsUnderTheTypeLibrarysName) {
    const QString library = com::libraryFileOf(&Update::staticMetaObject);
    ASSERT_TRUE(library.endsWith("libSorbeck.so")) << library.toStdString();
    testing_support::expectRegistrationRoundTrip(library,
                                                 {"Ulmatt.Update", "Ulmatt.ctlWSDownloader"});
}

TEST(UpdateVersionCode, RunsTheNumbersTogetherInTheirWidths) {
    struct Row {
        int major, minor, revision;
        double code;
    } const rows[] = {
        {2, 5, 37, 2050037}, {3, 50, 139, 3500139}, {1, 2, 3, 1020003}, {12, 34, 5678, 12345678}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(Update::VersionCode(r.major, r.minor, r.revision), r.code);
    }
}
