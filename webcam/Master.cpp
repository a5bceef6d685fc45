#include "webcam/Master.h"

#include "common/imagejpeg/ImageJpeg.h"
#include "common/imagestamp/ImageStamp.h"
#include "common/languageroutines/Languageroutines.h"
#include "common/platformcalls/PlatformCalls.h"
#include "common/programsettings/ProgramSettings.h"
#include "controls/ftptransfer/FTPTransfer.h"
#include "controls/update/Update.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/inet/HttpGet.h"
#include "platform/picturebox/PictureBox.h"
#include "webcam/LiveDirectoryAnnouncement.h"
#include "webcam/LiveImage.h"
#include "webcam/UploadRun.h"
#include "webcam/WebcamSettings.h"
#include "webcam/webserver/WebServer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace webcam {

namespace {

using languageroutines::TranslateText;

constexpr int ScheduleClockMs = 500;
constexpr int AnnouncementTickMs = 60000;
constexpr int StatusResetMs = 4000;
// The announcement counter starts past the limit, so the first tick announces at once.
constexpr std::int32_t AnnouncementTicksAtLoad = 4000;
constexpr std::int32_t TicksBetweenAnnouncements = 20;
// The live directory answers within these or not at all; the program runs on meanwhile.
constexpr int AnnouncementConnectMs = 20000;
constexpr int AnnouncementSilenceMs = 20000;
constexpr int AnnouncementWholeMs = 45000;
constexpr int DefaultWidthTwips = 5085;
constexpr int DefaultHeightTwips = 4845;
constexpr int MinimumWidthPixels = 240;
constexpr int MinimumHeightPixels = 200;
constexpr int MotionSensitivity = 5;

QString yesOrNo(bool on) {
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

int storedTwips(const QString &key, int defaultTwips) {
    return static_cast<int>(
        std::nearbyint(WebcamNumber(QStringLiteral("LOAD"), key, QString::number(defaultTwips))));
}

// 03, 50 and 0139 for version 3.50.139, read as one number.
double VersionCode() {
    const QString text = QStringLiteral("%1%2%3")
                             .arg(MORVANEL_VERSION_MAJOR, 2, 10, QLatin1Char('0'))
                             .arg(MORVANEL_VERSION_MINOR, 2, 10, QLatin1Char('0'))
                             .arg(MORVANEL_VERSION_REVISION, 4, 10, QLatin1Char('0'));
    return text.toDouble();
}

} // namespace

Master::Master()
    : clock_([] { return QDateTime::currentDateTime(); }) {
    setWindowTitle(ProgramTitle());
    auto *controls = new QWidget(this);
    auto *layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MasterToolbar = new ui::Toolbar(controls);
    Mira = new CaptureEngine(controls);
    Mira->setMinimumSize(160, 120);
    OtherToolbar = new ui::Toolbar(controls);
    layout->addWidget(MasterToolbar);
    layout->addWidget(Mira, 1);
    layout->addWidget(OtherToolbar);
    setCentralWidget(controls);
    MasterStatusBar = new ui::StatusBar(this);
    MasterStatusBar->addPanel(QStringLiteral("status"), ui::PanelSize::Spring);
    setStatusBar(MasterStatusBar);

    // Controls without a face at run time.
    FTPEngine = new FTPTransfer(this);
    FTPEngine->hide();
    Autoupdate = new Update(this);
    Autoupdate->hide();
    TargetPic = new PictureBox(this);
    TargetPic->hide();
    www = new webserver::WebServer(this);
    liveImage_ = new LiveImage(
        *www, *Mira, [this](const QString &text) { showStatus(text); }, this);

    MasterTimer = new ui::Timer(this, ScheduleClockMs, false);
    PublishTimer = new ui::Timer(this, AnnouncementTickMs, true);
    Status = new ui::Timer(this, StatusResetMs, true);
    setMinimumSize(MinimumWidthPixels, MinimumHeightPixels);
    buildToolbars();
    wireControls();
}

Master::~Master() = default;

void Master::buildToolbars() {
    MasterToolbar->addButton(QStringLiteral("gallery"), QStringLiteral("Gallery  "))
        .setToolTipText(QStringLiteral("Organize all captured images..."));
    MasterToolbar->addButton(QStringLiteral("stream"), QStringLiteral("Webserver"),
                             ui::ButtonStyle::Check);
    MasterToolbar->addButton(QStringLiteral("settings"), QStringLiteral("Settings"))
        .setToolTipText(QStringLiteral("Internet Server, Update Time, Image Effects..."));
    MasterToolbar->addButton(QStringLiteral("about"), QStringLiteral("About..."),
                             ui::ButtonStyle::DropDown);
    // The gallery, the settings dialog and the about box come with the program's other
    // windows; until then their commands are not offered.
    for (const char *key : {"gallery", "settings", "about"})
        MasterToolbar->button(QLatin1String(key)).setEnabled(false);

    OtherToolbar
        ->addButton(QStringLiteral("timer"), QStringLiteral("Timer "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Run"));
    OtherToolbar->addButton(QStringLiteral("ftp"), QStringLiteral("FTP  "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("FTP Now"));
    OtherToolbar
        ->addButton(QStringLiteral("motion"), QStringLiteral("Motion  "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Stop"));
    OtherToolbar->addButton(QStringLiteral("now"), QStringLiteral("Now  "));
}

void Master::wireControls() {
    MasterToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        MasterToolbar_ButtonClick(button);
    };
    MasterToolbar->ButtonMenuClick = [this](ui::ButtonMenu &item) {
        MasterToolbar_ButtonMenuClick(item);
    };
    OtherToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        OtherToolbar_ButtonClick(button);
    };
    MasterTimer->Tick = [this] { MasterTimer_Timer(); };
    PublishTimer->Tick = [this] { PublishTimer_Timer(); };
    Status->Tick = [this] { Status_Timer(); };
    connect(Mira, &CaptureEngine::DeviceConnected, this, &Master::Mira_DeviceConnected);
    connect(Mira, &CaptureEngine::MotionDetected, this, &Master::Mira_MotionDetected);
    connect(www, &webserver::WebServer::Execute, this,
            [this](std::int16_t socket, const QString &, const QString &, const QString &parameter,
                   bool) { www_Execute(socket, parameter); });
    connect(www, &webserver::WebServer::ListenFailed, this, &Master::www_ListenFailed);
    connect(FTPEngine, &FTPTransfer::Connecting, this, [this] {
        showStatus(TranslateText(QStringLiteral("Connecting")) + QLatin1Char(' ') +
                   FTPEngine->URL() + QStringLiteral("..."));
    });
    connect(FTPEngine, &FTPTransfer::Connected, this,
            [this] { showStatus(TranslateText(QStringLiteral("Connected."))); });
    connect(FTPEngine, &FTPTransfer::ConnectionFailed, this,
            [this] { showStatus(TranslateText(QStringLiteral("Connection Failed"))); });
    connect(FTPEngine, &FTPTransfer::TransferInProgress, this,
            [this](std::int16_t value, std::int32_t, std::int32_t) {
                showStatus(TranslateText(QStringLiteral("Transfering...")) +
                           QStringLiteral(" (%1%)").arg(value));
            });
    connect(FTPEngine, &FTPTransfer::Transfered, this,
            [this] { showStatus(TranslateText(QStringLiteral("Transfered"))); });
    connect(FTPEngine, &FTPTransfer::Disconnected, this,
            [this] { showStatus(TranslateText(QStringLiteral("Disconnected."))); });
}

void Master::Form_Load() {
    const QPointer<Master> alive(this);
    const auto step = [](const std::function<void()> &work) { basic::resumeNext(work); };
    announcementTicks_ = AnnouncementTicksAtLoad;
    step([this] {
        ui::ToolbarButton &about = MasterToolbar->button(QStringLiteral("about"));
        about.clearMenus();
        about.addMenu(TranslateText(QStringLiteral("About")), QStringLiteral("about"));
        about.addMenu(TranslateText(QStringLiteral("Splash...")), QStringLiteral("splash"));
        about.addMenu(QStringLiteral("-"));
        about.addMenu(TranslateText(QStringLiteral("Check for upgrades...")),
                      QStringLiteral("check"));
        about.addMenu(ProgramTitle() + QLatin1Char(' ') +
                          TranslateText(QStringLiteral("on web...")),
                      QStringLiteral("web"));
        // The about box, the splash window and the maker's site come with those windows.
        for (const char *key : {"about", "splash", "web"})
            about.ButtonMenus(QLatin1String(key))->setEnabled(false);
    });
    step([this] { Mira->setListScreen(true); });
    step([this] {
        Mira->ConnectDriver(
            programsettings::ReadSetting(DeviceApplication, QStringLiteral("Device"),
                                         QStringLiteral("System"), QStringLiteral("VFW")),
            programsettings::ReadSetting(DeviceApplication, QStringLiteral("Device"),
                                         QStringLiteral("ID"), QStringLiteral("0")));
    });
    if (!alive) return;
    step([this] { restoreGeometry(); });
    step([this] {
        if (ReadWebcamSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY"),
                              QStringLiteral("NO")) == QStringLiteral("YES"))
            Mira->Overlay();
        else
            Mira->Preview();
    });
    step([this, &alive] {
        const bool autoRun =
            WebcamSwitch(QStringLiteral("PREF"), QStringLiteral("ARUN"), QStringLiteral("0"));
        OtherToolbar->button(QStringLiteral("timer")).setValue(autoRun ? 1 : 0);
        QCoreApplication::processEvents();
        if (!alive) return;
        if (autoRun)
            FTPRun();
        else
            FTPStop();
    });
    if (!alive) return;
    step([this] { startWebServer(); });
    if (!alive) return;
    step([this] {
        OtherToolbar->button(QStringLiteral("ftp"))
            .setValue(
                WebcamSwitch(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("0"))
                    ? 1
                    : 0);
    });
    QCoreApplication::processEvents();
    if (!alive) return;
    PublishTimer_Timer();
}

void Master::restoreGeometry() {
    const int widthPx =
        basic::twipsToPixels(storedTwips(QStringLiteral("WIDTH"), DefaultWidthTwips));
    const int heightPx =
        basic::twipsToPixels(storedTwips(QStringLiteral("HEIGHT"), DefaultHeightTwips));
    resize(std::max(widthPx, MinimumWidthPixels), std::max(heightPx, MinimumHeightPixels));
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenTwips = screen ? screen->size() * basic::TwipsPerPixel : QSize();
    const int topTwips = storedTwips(QStringLiteral("TOP"),
                                     (screenTwips.height() - basic::pixelsToTwips(height())) / 2);
    const int leftTwips = storedTwips(QStringLiteral("LEFT"),
                                      (screenTwips.width() - basic::pixelsToTwips(width())) / 2);
    move(basic::twipsToPixels(leftTwips), basic::twipsToPixels(topTwips));
}

void Master::startWebServer() {
    const QPointer<Master> alive(this);
    const int port = WebPortSetting();
    // The server refuses a number that is no port and says why (ListenFailed); it must not
    // then listen on whatever port it had.
    webPortRefused_ = !IsPortNumber(port);
    www->setPort(port);
    if (!alive) return;
    const bool online = ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Online"),
                                          QStringLiteral("Yes")) == QStringLiteral("Yes");
    ui::ToolbarButton &stream = MasterToolbar->button(QStringLiteral("stream"));
    if (online && !webPortRefused_) {
        www->setOnline(true);
    } else {
        www->setOnline(false);
    }
    if (!alive) return;
    stream.setValue(online && www->Online() ? 1 : 0);
    if (www->Online())
        stream.setToolTipText(TranslateText(QStringLiteral("Listening on port")) +
                              QStringLiteral(" %1").arg(www->Port()));
    www->setPath(WebRootSetting(QDir::currentPath()));
    www->setDefaultPage(ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("DefaultPage"),
                                          QStringLiteral("index.html")));
}

void Master::www_ListenFailed(int, const QString &description) {
    const QString reason = TranslateText(QStringLiteral("The web server cannot listen:")) +
                           QLatin1Char(' ') + description;
    ui::ToolbarButton &stream = MasterToolbar->button(QStringLiteral("stream"));
    stream.setValue(0);
    stream.setToolTipText(reason);
    showStatus(reason);
    // Also where whoever started the program can read it after the status panel has moved on.
    qWarning("%s", qPrintable(reason));
}

void Master::closeEvent(QCloseEvent *event) {
    Form_QueryUnload();
    forgetDefaultInstance();
    event->accept();
}

void Master::Form_QueryUnload() {
    if (queryUnloadDone_) return;
    queryUnloadDone_ = true;
    const auto step = [](const std::function<void()> &work) { basic::resumeNext(work); };
    step([this] { Mira->DisconnectDriver(); });
    const auto writeTwips = [](const char *key, int pixels) {
        WriteWebcamSetting(QStringLiteral("LOAD"), QLatin1String(key),
                           programsettings::SignedNumberText(basic::pixelsToTwips(pixels)));
    };
    step([&] { writeTwips("HEIGHT", height()); });
    step([&] { writeTwips("WIDTH", width()); });
    step([&] { writeTwips("TOP", y()); });
    step([&] { writeTwips("LEFT", x()); });
    step([this] {
        WriteWebcamSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY"),
                           Mira->OverlaySupported() ? QStringLiteral("YES") : QStringLiteral("NO"));
    });
    step([this] { www->setOnline(false); });
    step([this] { FTPEngine->Disconnect(); });
}

void Master::showStatus(const QString &text) {
    MasterStatusBar->panel(QStringLiteral("status")).setText(text);
}

QString Master::statusText() const {
    return MasterStatusBar->panel(QStringLiteral("status")).Text();
}

void Master::Status_Timer() {
    showStatus(QString());
}

// ---- the publication schedule

void Master::enableCommands(bool enabled) {
    OtherToolbar->button(QStringLiteral("now")).setEnabled(enabled);
    MasterToolbar->setEnabled(enabled);
}

bool Master::fixedTimeAlreadyPast() const {
    const QDate date(updateTime_.Year, updateTime_.Month, updateTime_.Day);
    const QTime time(updateTime_.Hour, updateTime_.Minute, 0);
    if (!date.isValid() || !time.isValid()) return false;
    const QDateTime current = now();
    const QDateTime currentMinute(
        current.date(), QTime(current.time().hour(), current.time().minute()), current.timeSpec());
    return QDateTime(date, time, current.timeSpec()) < currentMinute;
}

void Master::FTPRun() {
    enableCommands(false);
    updateTime_ = schedule::NextUpdateTime(WebcamApplication, now());
    const bool fixedMode =
        WebcamNumber(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("1")) == 0;
    // A fixed time that had gone by when the schedule started is never reached.
    fixedTimePast_ = fixedMode && fixedTimeAlreadyPast();
    scheduleRunning_ = true;
    MasterTimer->setEnabled(true);
}

void Master::FTPStop() {
    enableCommands(true);
    scheduleRunning_ = false;
    MasterTimer->setEnabled(false);
    showStatus(TranslateText(QStringLiteral("Stopped")));
    QCoreApplication::processEvents();
}

void Master::FTPNow() {
    if (publishing_) {
        showStatus(TranslateText(QStringLiteral("A publication is under way")));
        return;
    }
    const QPointer<Master> alive(this);
    enableCommands(false);
    QCoreApplication::processEvents();
    if (!alive) return;
    CaptureAndUpload(JpegFailureReport::MessageBox);
    if (!alive) return;
    QCoreApplication::processEvents();
    if (!alive) return;
    enableCommands(true);
}

void Master::MasterTimer_Timer() {
    showStatus(TranslateText(QStringLiteral(" Next Update: ")) +
               schedule::UpdateTimeText(updateTime_, 4));
    // A publication under way (one made now by hand) ends first; a later tick fires then.
    if (publishing_ || fixedTimePast_) return;
    if (!schedule::UpdateTimeReached(updateTime_, now())) return;
    const QPointer<Master> alive(this);
    MasterTimer->setEnabled(false);
    CaptureAndUpload(JpegFailureReport::Silent);
    if (!alive) return;
    // A stop that came during the run stands.
    if (!scheduleRunning_) return;
    const bool fixedMode =
        WebcamNumber(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("1")) == 0;
    if (fixedMode) return;
    updateTime_ = schedule::NextUpdateTime(WebcamApplication, now());
    MasterTimer->setEnabled(true);
}

bool Master::CaptureAndUpload(JpegFailureReport report) {
    if (publishing_) return false;
    const QPointer<Master> alive(this);
    publishing_ = true;
    const bool captured = CaptureAndSaveImage(report);
    if (!alive) return false;
    if (captured &&
        WebcamSwitch(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("0"))) {
        const QString fileName = ReadWebcamSetting(
            QStringLiteral("IMAGE"), QStringLiteral("FILENAME"), QStringLiteral("webcam.jpg"));
        const bool present = UploadToServers(*FTPEngine, fileName,
                                             [this](const QString &text) { showStatus(text); });
        if (!present || !alive) return false; // the window closed during the run
        if (WebcamSwitch(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral("1")))
            basic::resumeNext([] { platformcalls::HangUpDialUp(); });
    }
    publishing_ = false;
    return true;
}

bool Master::CaptureAndSaveImage(JpegFailureReport report) {
    if (capturing_) return false;
    const QPointer<Master> alive(this);
    capturing_ = true;
    clipboard::clear();
    Mira->ImageOnClipboard();
    const QImage frame = clipboard::frame();
    clipboard::clear();
    if (frame.isNull()) {
        showStatus(TranslateText(QStringLiteral("No picture from the camera")));
        capturing_ = false;
        return false;
    }
    TargetPic->setPicture(frame);
    const QString folder = withSlash(QDir::currentPath());
    const QDateTime stampTime = now();
    const imagestamp::ImageStampOptions options =
        imagestamp::ReadImageStampOptions(WebcamApplication, ProgramTitle(), folder);
    const QString nextText =
        schedule::UpdateTimeText(schedule::NextUpdateTime(WebcamApplication, stampTime), 2);
    const QString caption = imagestamp::ExpandStampMacros(
        options.TextString, QLatin1Char('%'), imagestamp::MacroCase::Exact, stampTime, nextText);
    imagestamp::StampPicture(*TargetPic, options, caption, stampTime);
    const QString published = folder + options.FileName;
    bool saved = imagejpeg::SaveImageAsJpeg(*TargetPic, published, options.Quality, report);
    if (!saved && report == JpegFailureReport::Silent)
        showStatus(QStringLiteral("Error writing ") + published + QStringLiteral("JPEG File."));
    QCoreApplication::processEvents();
    if (!alive) return false;
    if (options.SaveACopy) {
        const QString copy = imagestamp::UniqueArchiveCopyPath(options.ArchiveFolder, now());
        if (!imagejpeg::SaveImageAsJpeg(*TargetPic, copy, options.Quality, report) &&
            report == JpegFailureReport::Silent)
            showStatus(QStringLiteral("Error writing ") + copy + QStringLiteral("JPEG File."));
        QCoreApplication::processEvents();
        if (!alive) return false;
    }
    capturing_ = false;
    return saved;
}

// ---- the live image and the announcement

void Master::www_Execute(std::int16_t RemoteSocket, const QString &Parameter) {
    liveImage_->request(RemoteSocket, Parameter);
}

void Master::PublishTimer_Timer() {
    // A tick while the last request still waits for its answer is passed over.
    if (announcing_) return;
    if (++announcementTicks_ <= TicksBetweenAnnouncements) return;
    announcementTicks_ = 0;
    if (ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Publish"),
                          QStringLiteral("Yes")) != QStringLiteral("Yes"))
        return;
    LiveDirectoryAnnouncement announcement;
    announcement.directory =
        ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Directory"), QString()).trimmed();
    if (announcement.directory.isEmpty()) return;
    announcement.description =
        ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Description"), QString());
    announcement.publisher =
        ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Publisher"), QString());
    announcement.localIp = www->LocalIp();
    announcement.port = www->Port();
    const QString url = announcement.url();
    if (url.isEmpty()) {
        showStatus(TranslateText(QStringLiteral("The live directory is not a host name:")) +
                   QLatin1Char(' ') + announcement.directory);
        return;
    }
    const QPointer<Master> alive(this);
    QCoreApplication::processEvents();
    if (!alive) return;
    announcing_ = true;
    inet::HttpGetOptions options;
    options.connectTimeoutMs = AnnouncementConnectMs;
    options.inactivityTimeoutMs = AnnouncementSilenceMs;
    options.totalTimeoutMs = AnnouncementWholeMs;
    options.maximumBodyBytes = 64 * 1024;
    options.whileWaiting = inet::WhileWaiting::RunEvents;
    inet::httpGet(url, options);
    if (alive) announcing_ = false;
}

// ---- commands and control events

bool Master::PasswordGate() {
    if (programsettings::LeadingNumber(ReadWebcamSetting(
            QStringLiteral("PREF"), QStringLiteral("USEPASS"), QStringLiteral("0"))) != 1)
        return true;
    // The password prompt comes with the program's other windows; until then a protected
    // webcam keeps its commands shut rather than open.
    showStatus(TranslateText(QStringLiteral("Password required")));
    return false;
}

void Master::MasterToolbar_ButtonClick(ui::ToolbarButton &button) {
    if (!PasswordGate()) return;
    if (button.Key() == QStringLiteral("stream"))
        WriteWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Online"), yesOrNo(button.down()));
}

void Master::MasterToolbar_ButtonMenuClick(ui::ButtonMenu &item) {
    if (item.Key == QStringLiteral("check"))
        Autoupdate->CheckForUpdate(QStringLiteral("zelp"), VersionCode(),
                                   QStringLiteral("zelp_upgrade.exe"));
}

void Master::OtherToolbar_ButtonClick(ui::ToolbarButton &button) {
    if (!PasswordGate()) return;
    const QString &key = button.Key();
    if (key == QStringLiteral("timer")) {
        if (button.down())
            FTPRun();
        else
            FTPStop();
    } else if (key == QStringLiteral("now")) {
        FTPNow();
    } else if (key == QStringLiteral("motion")) {
        MotionCommand(button.down());
    } else if (key == QStringLiteral("ftp")) {
        WriteWebcamSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"),
                           button.down() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void Master::MotionCommand(bool on) {
    Mira->setMotionArea_x1(0);
    Mira->setMotionArea_x2(100);
    Mira->setMotionArea_y1(0);
    Mira->setMotionArea_Y2(100);
    std::int32_t sensitivity = MotionSensitivity;
    Mira->setMotionSensivity(sensitivity);
    Mira->setMotionDetector(on);
    showStatus(TranslateText(Mira->MotionDetector() ? QStringLiteral("Motion Detector Enable")
                                                    : QStringLiteral("Motion Detector Disable")));
}

void Master::Mira_DeviceConnected(const QString &Key) {
    basic::resumeNext([&] {
        programsettings::WriteSetting(DeviceApplication, QStringLiteral("Device"),
                                      QStringLiteral("System"), Key.left(3));
    });
    basic::resumeNext([&] {
        programsettings::WriteSetting(DeviceApplication, QStringLiteral("Device"),
                                      QStringLiteral("ID"), Key.mid(3));
    });
    ConnectedDevice = Key;
}

void Master::Mira_MotionDetected() {
    showStatus(TranslateText(QStringLiteral("Motion Detected")));
    CaptureAndSaveImage(JpegFailureReport::Silent);
}

} // namespace webcam
