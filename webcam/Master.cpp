/*
 * Runs the main window of the webcam program, turning clicks, timer ticks and control events into
 * captures, uploads, a web server and announcements. The constructor builds and wires the
 * controls; Form_Load then starts camera, schedule and server from the stored settings. A
 * publication passes from CaptureAndUpload through CaptureAndSaveImage to UploadToServers, while
 * publishing_ and capturing_ keep a second one from starting inside it. Several steps run the
 * event loop, in which the window may be closed, so methods hold a QPointer to it and stop once it
 * is gone. Lasting failures are kept as texts that StandingFailure picks from.
 */
#include "webcam/Master.h"

#include "common/gallery/Gallery.h"
#include "common/imagejpeg/ImageJpeg.h"
#include "common/imagestamp/ImageStamp.h"
#include "common/languageroutines/Languageroutines.h"
#include "common/password/frmPassword.h"
#include "common/platformcalls/PlatformCalls.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "common/smallwindows/Splash.h"
#include "common/smallwindows/frmAbout.h"
#include "common/smallwindows/frmMenu.h"
#include "common/systemtray/SystemTray.h"
#include "common/windowsapi/WindowsAPI.h"
#include "controls/ftptransfer/FTPTransfer.h"
#include "controls/update/Update.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/inet/HttpGet.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/shell/Folders.h"
#include "platform/ui/Colors.h"
#include "webcam/LiveDirectoryAnnouncement.h"
#include "webcam/LiveImage.h"
#include "webcam/MainModule.h"
#include "webcam/MasterSettingsHost.h"
#include "webcam/UploadRun.h"
#include "webcam/WebcamSettings.h"
#include "webcam/webserver/WebServer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace webcam {

namespace {

using languageroutines::TranslateText;

// MasterTimer looks at the schedule twice a second, so a due time is noticed about half a second
// late at most, unless a capture or publication holds the run back.
constexpr int ScheduleClockMs = 500;
constexpr int AnnouncementTickMs = 60000;
// showStatus does not restart this timer, so a passing text may be cleared at any moment up to
// four seconds after it appears.
constexpr int StatusResetMs = 4000;
// The announcement counter starts past the limit, so the first tick announces at once.
constexpr std::int32_t AnnouncementTicksAtLoad = 4000;
// The count must exceed this limit, not just meet it: after a reset to 0, the 21st one-minute tick
// is the first that makes an announcement due again.
constexpr std::int32_t TicksBetweenAnnouncements = 20;
// The live directory answers within these or not at all; the program runs on meanwhile.
constexpr int AnnouncementConnectMs = 20000;
constexpr int AnnouncementSilenceMs = 20000;
// Larger than either limit above and passed as the bound for the whole request, during which
// announcing_ holds back further announcements.
constexpr int AnnouncementWholeMs = 45000;
// Sizes and positions are stored in twips, not pixels. At 15 twips to a pixel these defaults come
// to 339 by 323 pixels, which is above the minimum size below.
constexpr int DefaultWidthTwips = 5085;
constexpr int DefaultHeightTwips = 4845;
constexpr int MinimumWidthPixels = 250;
constexpr int MinimumHeightPixels = 230;
constexpr int MotionSensitivity = 5;

// These words go into the settings and are compared letter for letter with "Yes" when read back,
// so they must be neither translated nor respelled.
QString yesOrNo(bool on) {
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The settings reader takes its default as text, hence the conversion. The number read may have a
// fraction and is rounded to the nearest integer before it is narrowed to int.
int storedTwips(const QString &key, int defaultTwips) {
    return static_cast<int>(
        std::nearbyint(WebcamNumber(QStringLiteral("LOAD"), key, QString::number(defaultTwips))));
}

} // namespace

const QString Master::MakerWebSite = QStringLiteral("https://morvanel.example.org/");

// Order matters here. buildCaptionStrip fills IconBank before buildToolbars assigns pictures from
// it by key, and Form_Resize comes last because it measures the finished toolbars and status
// panels. Camera, schedule and server are not started here; that is left to Form_Load.
Master::Master()
    : clock_([] { return QDateTime::currentDateTime(); }) {
    // No system title bar: the caption strip below is the window's own.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(ProgramTitle());
    // The central widget fills what the status bar leaves of the window. The caption strip and
    // MasterControls have no layout on it; Form_Resize places them by hand.
    surface_ = new QWidget(this);
    setCentralWidget(surface_);
    buildCaptionStrip();
    MasterControls = new QWidget(surface_);
    MasterToolbar = new ui::Toolbar(MasterControls);
    MasterToolbar->setImageList(&IconBank);
    Mira = new CaptureEngine(MasterControls);
    OtherToolbar = new ui::Toolbar(MasterControls);
    OtherToolbar->setImageList(&IconBank);
    for (ui::Toolbar *commands : {MasterToolbar, OtherToolbar}) {
        commands->setIconSize(QSize(16, 16));
        commands->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    MasterStatusBar = new ui::StatusBar(this);
    // A text longer than the panel wraps, so a failure is read whole at any width.
    MasterStatusBar->addPanel(QStringLiteral("status"), ui::PanelSize::Spring)
        .label()
        ->setWordWrap(true);
    MasterStatusBar->addPanel(QStringLiteral("date"));
    MasterStatusBar->addPanel(QStringLiteral("time"));
    // The frameless window is resized from the grip in its bottom-right corner.
    MasterStatusBar->setSizeGripEnabled(true);
    setStatusBar(MasterStatusBar);
    clockPanels_ = new QTimer(this);
    clockPanels_->setInterval(1000);
    connect(clockPanels_, &QTimer::timeout, this, &Master::showClock);
    clockPanels_->start();
    // Fills the date and time panels at once, since the timer's first tick comes only a second
    // later.
    showClock();

    // Controls without a face at run time.
    FTPEngine = new FTPTransfer(this);
    FTPEngine->hide();
    Autoupdate = new Update(this);
    Autoupdate->hide();
    // A hidden canvas: CaptureAndSaveImage puts the captured frame here, stamps it and saves the
    // result, so the live view in Mira is not drawn on.
    TargetPic = new PictureBox(this);
    TargetPic->hide();
    www = new webserver::WebServer(this);
    // The leading colons are needed because the member SystemTray hides the class of the same name
    // inside this class.
    SystemTray = new ::SystemTray(this);
    SystemTray->hide();
    // This one object fills all three host roles of the settings dialog, so it has to exist before
    // Configure is called and must outlive the dialog.
    settingsHost_ = std::make_unique<MasterSettingsHost>(*this);
    settingsdialog::frmAllSettings::Configure(settingsdialog::WebcamSetup(
        WebcamApplication, *settingsHost_, *settingsHost_, *settingsHost_));
    liveImage_ = new LiveImage(
        *www, *Mira, [this](const QString &text) { showStatus(text); }, this);

    // Created switched off, unlike the two timers below: FTPRun switches it on once it has worked
    // out a due time.
    MasterTimer = new ui::Timer(this, ScheduleClockMs, false);
    PublishTimer = new ui::Timer(this, AnnouncementTickMs, true);
    Status = new ui::Timer(this, StatusResetMs, true);
    setMinimumSize(MinimumWidthPixels, MinimumHeightPixels);
    buildToolbars();
    wireControls();
    // A left press on one of these surfaces drags the window, through eventFilter. They stand in
    // for the title bar that a frameless window lacks.
    for (QWidget *dragSurface : {surface_, MasterControls, static_cast<QWidget *>(CaptionPicture)})
        dragSurface->installEventFilter(this);
    captionSpace_->installEventFilter(this);
    // The width of this label decides how many lines its text needs, so its resizes are watched
    // and may lead to a new layout.
    MasterStatusBar->panel(QStringLiteral("status")).label()->installEventFilter(this);
    Form_Resize();
}

Master::~Master() {
    // The dialog reaches the running webcam through the host that goes with this window.
    settingsdialog::frmAllSettings::unload();
}

// The minor version is padded to two digits, so major 3 and minor 7 give "3.07", and 3 and 12 give
// "3.12". The two leading blanks are part of the text.
QString Master::WindowTitleText() {
    return QStringLiteral("  ") + ProgramTitle() + QLatin1Char(' ') +
           QString::number(MORVANEL_VERSION_MAJOR) + QLatin1Char('.') +
           QStringLiteral("%1").arg(MORVANEL_VERSION_MINOR, 2, 10, QLatin1Char('0'));
}

// Besides the strip itself this fills both image banks with icons of the current style. Toolbar
// buttons find their pictures by the keys given here, so a key changed here has to change where
// the button names it too.
void Master::buildCaptionStrip() {
    const QStyle *look = style();
    Bank16x16.add(QStringLiteral("close"), look->standardIcon(QStyle::SP_TitleBarCloseButton));
    Bank16x16.add(QStringLiteral("minimize"), look->standardIcon(QStyle::SP_TitleBarMinButton));
    Bank16x16.add(QStringLiteral("notontop"), look->standardIcon(QStyle::SP_TitleBarNormalButton));
    Bank16x16.add(QStringLiteral("ontop"), look->standardIcon(QStyle::SP_TitleBarShadeButton));
    Bank16x16.add(QStringLiteral("star"), look->standardIcon(QStyle::SP_TitleBarMenuButton));
    IconBank.add(QStringLiteral("gallery"), look->standardIcon(QStyle::SP_DirIcon));
    IconBank.add(QStringLiteral("stream"), look->standardIcon(QStyle::SP_DriveNetIcon));
    IconBank.add(QStringLiteral("settings"), look->standardIcon(QStyle::SP_FileDialogDetailedView));
    IconBank.add(QStringLiteral("about"), look->standardIcon(QStyle::SP_MessageBoxInformation));
    IconBank.add(QStringLiteral("timer"), look->standardIcon(QStyle::SP_BrowserReload));
    IconBank.add(QStringLiteral("ftp"), look->standardIcon(QStyle::SP_ArrowUp));
    IconBank.add(QStringLiteral("motion"), look->standardIcon(QStyle::SP_MediaPlay));
    IconBank.add(QStringLiteral("snap"), look->standardIcon(QStyle::SP_DialogSaveButton));

    CaptionToolbar = new ui::Toolbar(surface_);
    CaptionToolbar->setImageList(&Bank16x16);
    CaptionToolbar->setIconSize(QSize(16, 16));
    CaptionToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    captionSpace_ = new QWidget;
    captionSpace_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    CaptionToolbar->addPlaceholder(QStringLiteral("space"), captionSpace_);
    CaptionToolbar->addSeparatorButton(QStringLiteral("separador"));
    // The key doubles as the name of the picture. Both buttons made this way are two-state, and
    // CaptionToolbar_ButtonClick sets them as a pair so that one is down and the other up.
    const auto captionButton = [this](const char *key, const char *tip) {
        CaptionToolbar
            ->addButton(QLatin1String(key), QString(), ui::ButtonStyle::Check, QLatin1String(key))
            .setToolTipText(QLatin1String(tip));
    };
    captionButton("notontop", "Not On Top");
    captionButton("ontop", "On Top");
    CaptionToolbar
        ->addButton(QStringLiteral("minimize"), QString(), ui::ButtonStyle::Default,
                    QStringLiteral("minimize"))
        .setToolTipText(QStringLiteral("Minimize"));
    CaptionToolbar
        ->addButton(QStringLiteral("close"), QString(), ui::ButtonStyle::Default,
                    QStringLiteral("close"))
        .setToolTipText(QStringLiteral("Close"));
    CaptionToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        CaptionToolbar_ButtonClick(button);
    };
    // A child of the toolbar but not one of its items, so the toolbar's layout does not move it;
    // placeCaptionPicture keeps it over captionSpace_ by hand.
    CaptionPicture = new PictureBox(CaptionToolbar);
    QFont titleFont(QStringLiteral("Arial"), 9);
    titleFont.setBold(true);
    CaptionPicture->setFont(titleFont);
    CaptionPicture->BackColor = ui::fromQColor(palette().color(QPalette::Window));
    CaptionPicture->setAutoRedraw(true);
}

// ---- the frame: layout, caption strip, dragging

void Master::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Lays out caption strip, upper bar, camera view and lower bar by hand, calculating in twips and
// converting at the end. layingOut_ stops nested calls, which a resize of the status label could
// otherwise cause through followStatusGrowth. A maximized window keeps the layout it has.
void Master::Form_Resize() {
    if (isMaximized() || layingOut_) return;
    // Only the dimension that is too small is raised: a window of 300 by 100 pixels becomes 300 by
    // 230.
    if (height() < MinimumHeightPixels || width() < MinimumWidthPixels) {
        // The new size lays the window out again through its own resize.
        resize(std::max(width(), MinimumWidthPixels), std::max(height(), MinimumHeightPixels));
        return;
    }
    layingOut_ = true;
    using basic::pixelsToTwips;
    using basic::twipsToPixels;
    const int tpx = basic::TwipsPerPixel;
    const int tpy = basic::TwipsPerPixel;
    const int bx = static_cast<int>(windowsapi::ScreenMetricTwips(windowsapi::SM_CXBORDER));
    const int by = static_cast<int>(windowsapi::ScreenMetricTwips(windowsapi::SM_CYBORDER));
    const int windowWidth = pixelsToTwips(width());
    const int windowHeight = pixelsToTwips(height());
    // Takes twips and sets pixels. A width or height that comes out negative, as it may when the
    // bars need more room than there is, is set to 0.
    const auto place = [](QWidget *control, int left, int top, int widthTwips, int heightTwips) {
        control->setGeometry(twipsToPixels(left), twipsToPixels(top),
                             std::max(0, twipsToPixels(widthTwips)),
                             std::max(0, twipsToPixels(heightTwips)));
    };

    const int captionHeight = pixelsToTwips(CaptionToolbar->sizeHint().height());
    // With a strip 24 pixels high the panel starts at pixel 28. The strip is placed from pixel 2
    // to 26, which leaves two pixels between them.
    const int controlsTop = captionHeight + 4 * tpy;
    const int controlsLeft = 5 * tpx;
    // The content panel keeps clear of a status bar grown by a wrapped text.
    laidOutStatusGrowthPx_ = statusGrowthPixels();
    // Taking controlsTop off twice leaves as much room below the panel as above it, for the status
    // bar. The extra height of a wrapped status text comes off on top of that.
    const int controlsHeight =
        windowHeight - 2 * controlsTop - 7 * by - pixelsToTwips(laidOutStatusGrowthPx_);
    const int controlsWidth = windowWidth - 2 * controlsLeft - 8 * bx;
    place(MasterControls, controlsLeft, controlsTop, controlsWidth, controlsHeight);

    const int captionWidth = windowWidth - 8 * bx;
    place(CaptionToolbar, 0, 2 * tpy, captionWidth, captionHeight);
    // The space takes whatever the four buttons and the separator leave of the strip, so the
    // buttons sit at its right end at every width; the title follows the space's own resize.
    placeCaptionPicture();

    const int masterBarHeight = pixelsToTwips(MasterToolbar->sizeHint().height());
    const int otherBarHeight = pixelsToTwips(OtherToolbar->sizeHint().height());
    const int barWidth = controlsWidth - 4 * tpx;
    place(MasterToolbar, 0, 0, barWidth, masterBarHeight);
    place(OtherToolbar, 0, controlsHeight - otherBarHeight - 4 * tpy, barWidth, otherBarHeight);
    // The camera view gets what the two bars leave. The five pixels are the four kept free below
    // the lower bar and one between that bar and the view.
    place(Mira, 0, masterBarHeight, controlsWidth,
          controlsHeight - masterBarHeight - otherBarHeight - 5 * tpy);
    layingOut_ = false;
}

// Compares with the growth the last layout was made for, so a text that needs no more and no less
// height than before costs no new layout.
void Master::followStatusGrowth() {
    if (statusGrowthPixels() != laidOutStatusGrowthPx_) Form_Resize();
}

// The date label, which holds a single line, serves as the measure of normal height. If the status
// text needs 45 pixels at its present width and the date 15, the growth is 30; a status text of
// one line gives 0.
int Master::statusGrowthPixels() const {
    const QLabel *status = MasterStatusBar->panel(QStringLiteral("status")).label();
    const QLabel *date = MasterStatusBar->panel(QStringLiteral("date")).label();
    return std::max(0, status->heightForWidth(status->width()) - date->sizeHint().height());
}

// Called from Form_Resize and again from eventFilter when captionSpace_ gets its new width,
// because the toolbar's own layout may settle only after Form_Resize has run. The title is drawn
// anew each time to suit the new size.
void Master::placeCaptionPicture() {
    const int controlsLeftPixels = 5;
    CaptionPicture->setGeometry(controlsLeftPixels, 0,
                                std::max(0, captionSpace_->width() - controlsLeftPixels),
                                CaptionToolbar->height());
    drawTitle();
}

// The picture is cleared and the print position set back first; otherwise a new title would be
// printed over or after the old one.
void Master::drawTitle() {
    CaptionPicture->Cls();
    CaptionPicture->CurrentX = 5;
    CaptionPicture->CurrentY = 0;
    CaptionPicture->Print(WindowTitleText());
    CaptionPicture->update();
}

// Both on-top buttons are set explicitly in either case. A click toggles a two-state button, so a
// second click on the one that is down would otherwise leave both of them up.
void Master::CaptionToolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString &key = button.Key();
    ui::ToolbarButton &onTop = CaptionToolbar->button(QStringLiteral("ontop"));
    ui::ToolbarButton &notOnTop = CaptionToolbar->button(QStringLiteral("notontop"));
    if (key == QStringLiteral("close")) {
        UnloadAllForms();
    } else if (key == QStringLiteral("minimize")) {
        Minimize();
    } else if (key == QStringLiteral("notontop")) {
        onTop.setValue(0);
        notOnTop.setValue(1);
        platformcalls::SetNotTopMost(this);
    } else if (key == QStringLiteral("ontop")) {
        onTop.setValue(1);
        notOnTop.setValue(0);
        platformcalls::SetTopMost(this);
    }
}

void Master::Minimize() {
    // Without an icon in a notification area a hidden window could not be reached again: the
    // window is minimised to the taskbar instead.
    if (!SystemTray->IconShown()) {
        showMinimized();
        return;
    }
    // The window leaves the screen and the taskbar; a left click on the tray icon brings it back
    // through SystemTray_MouseDown.
    hide();
    SystemTray->Update(QPixmap(), ProgramTitle() + TranslateText(QStringLiteral(
                                                       ",Minimized - Click to restore window")));
}

void Master::SystemTray_MouseDown(std::int16_t Button) {
    if (Button == ::SystemTray::LeftButton) {
        // Covers both ways Minimize puts the window away, hidden with a tray icon or minimised
        // without one. A window that is merely covered by others skips this and is only raised and
        // activated.
        if (isHidden() || isMinimized()) showNormal();
        raise();
        activateWindow();
    } else if (Button == ::SystemTray::RightButton) {
        smallwindows::frmMenu::instance().MasterMenu->popup(QCursor::pos());
    }
}

// Reads the window's own flag rather than the caption buttons, so it tells what the window is set
// to and not what the buttons show.
bool Master::topMost() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Left presses that no child control has taken arrive here and drag the window; other buttons keep
// the normal handling.
void Master::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        windowsapi::DragForm(this);
    else
        QMainWindow::mousePressEvent(event);
}

// The two labels at the top are only watched for resizes and get their events untouched. For the
// drag surfaces a left press is consumed: returning false would let it travel on to
// mousePressEvent, which would start dragging a second time.
bool Master::eventFilter(QObject *watched, QEvent *event) {
    if (watched == captionSpace_) {
        if (event->type() == QEvent::Resize) placeCaptionPicture();
        return false;
    }
    if (watched == MasterStatusBar->panel(QStringLiteral("status")).label()) {
        if (event->type() == QEvent::Resize) followStatusGrowth();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        windowsapi::DragForm(this);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Uses the system time directly, whereas the schedule and the picture stamps go by now().
void Master::showClock() {
    const QDateTime current = QDateTime::currentDateTime();
    MasterStatusBar->panel(QStringLiteral("date"))
        .setText(QLocale().toString(current.date(), QLocale::ShortFormat));
    MasterStatusBar->panel(QStringLiteral("time"))
        .setText(QLocale().toString(current.time(), QLocale::ShortFormat));
}

// The keys given here are what the click handlers choose by and what other methods look buttons up
// with. A Check button has already changed when its click handler runs, so down() there gives the
// state the user asks for. The entries of the "about" menu are added in Form_Load.
void Master::buildToolbars() {
    MasterToolbar->addButton(QStringLiteral("gallery"), QStringLiteral("Gallery  "))
        .setToolTipText(QStringLiteral("Organize all captured images..."));
    MasterToolbar->addButton(QStringLiteral("stream"), QStringLiteral("Webserver"),
                             ui::ButtonStyle::Check);
    MasterToolbar->addButton(QStringLiteral("settings"), QStringLiteral("Settings"))
        .setToolTipText(QStringLiteral("Internet Server, Update Time, Image Effects..."));
    MasterToolbar->addButton(QStringLiteral("about"), QStringLiteral("About..."),
                             ui::ButtonStyle::DropDown);
    for (const char *key : {"gallery", "stream", "settings", "about"})
        MasterToolbar->button(QLatin1String(key)).setImage(QLatin1String(key));

    OtherToolbar
        ->addButton(QStringLiteral("timer"), QStringLiteral("Timer "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Run"));
    OtherToolbar->addButton(QStringLiteral("ftp"), QStringLiteral("FTP  "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("FTP Now"));
    OtherToolbar
        ->addButton(QStringLiteral("motion"), QStringLiteral("Motion  "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Stop"));
    OtherToolbar->addButton(QStringLiteral("now"), QStringLiteral("Now  "));
    for (const char *key : {"timer", "ftp", "motion"})
        OtherToolbar->button(QLatin1String(key)).setImage(QLatin1String(key));
    // Set apart from the loop because the picture's key differs from the button's key.
    OtherToolbar->button(QStringLiteral("now")).setImage(QStringLiteral("snap"));
}

// Toolbars and timers take one callback each, so a second assignment would replace the first. The
// Qt connections name this window as their context and therefore end with it.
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
    // What the settings dialog ticks: only a device that is connected now.
    connect(Mira, &CaptureEngine::DeviceDisconnected, this,
            [this] { deviceConnectedNow_.clear(); });
    connect(Mira, &CaptureEngine::ConnectionFailed, this, [this] { deviceConnectedNow_.clear(); });
    connect(SystemTray, &::SystemTray::MouseDown, this, &Master::SystemTray_MouseDown);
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
                // arg replaces only %1 and leaves the closing percent sign: a value of 40 shows "
                // (40%)".
                showStatus(TranslateText(QStringLiteral("Transfering...")) +
                           QStringLiteral(" (%1%)").arg(value));
            });
    connect(FTPEngine, &FTPTransfer::Transfered, this,
            [this] { showStatus(TranslateText(QStringLiteral("Transfered"))); });
    connect(FTPEngine, &FTPTransfer::Disconnected, this,
            [this] { showStatus(TranslateText(QStringLiteral("Disconnected."))); });
}

// Each step is wrapped in basic::resumeNext, so that a failing step does not keep the later ones
// from running. The server comes before the announcement at the end, which needs an open port to
// have anything to tell.
void Master::Form_Load() {
    const QPointer<Master> alive(this);
    const auto step = [](const std::function<void()> &work) { basic::resumeNext(work); };
    announcementTicks_ = AnnouncementTicksAtLoad;
    step([this] {
        ui::ToolbarButton &about = MasterToolbar->button(QStringLiteral("about"));
        // Emptied first, so that loading again does not add the entries a second time.
        about.clearMenus();
        about.addMenu(TranslateText(QStringLiteral("About")), QStringLiteral("about"));
        about.addMenu(TranslateText(QStringLiteral("Splash...")), QStringLiteral("splash"));
        about.addMenu(QStringLiteral("-"));
        about.addMenu(TranslateText(QStringLiteral("Check for upgrades...")),
                      QStringLiteral("check"));
        about.addMenu(ProgramTitle() + QLatin1Char(' ') +
                          TranslateText(QStringLiteral("on web...")),
                      QStringLiteral("web"));
    });
    step([this] { Mira->setListScreen(true); });
    step([this] {
        // The window starts as an ordinary one; the switch only shows it.
        CaptionToolbar->button(QStringLiteral("ontop")).setValue(0);
        CaptionToolbar->button(QStringLiteral("notontop")).setValue(1);
    });
    step([this] {
        SystemTray->setToolTip(TranslateText(QStringLiteral("Ready")));
        // Only a window the icon can bring back leaves the taskbar.
        if (SystemTray->Add()) setWindowFlag(Qt::Tool, true);
    });
    // Reads the two values that Mira_DeviceConnected stores after a successful connection, so the
    // device used last is tried again. The defaults apply until one has been stored.
    step([this] {
        Mira->ConnectDriver(
            programsettings::ReadSetting(DeviceApplication, QStringLiteral("Device"),
                                         QStringLiteral("System"), QStringLiteral("VFW")),
            programsettings::ReadSetting(DeviceApplication, QStringLiteral("Device"),
                                         QStringLiteral("ID"), QStringLiteral("0")));
    });
    // Connecting a driver may let events run. If the window has been destroyed meanwhile, the
    // remaining steps must not touch its members.
    if (!alive) return;
    step([this] { restoreGeometry(); });
    // The value comes from Form_QueryUnload, which stores YES or NO at closing time; with nothing
    // stored yet, the plain preview is used.
    step([this] {
        if (ReadWebcamSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY"),
                              QStringLiteral("NO")) == QStringLiteral("YES"))
            Mira->Overlay();
        else
            Mira->Preview();
    });
    // The button is set and events are run so that the new state is on screen before the schedule
    // starts or stops. The return inside leaves only this step, which is why the same test follows
    // it.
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
    // On a first run the port stays shut until FirstRunEnded brings the user's answer.
    step([this] {
        if (FirstRunPending())
            holdWebServer();
        else
            startWebServer();
    });
    if (!alive) return;
    // This only makes the button show the stored switch. CaptureAndUpload reads the setting itself
    // at each run.
    step([this] {
        OtherToolbar->button(QStringLiteral("ftp"))
            .setValue(
                WebcamSwitch(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("0"))
                    ? 1
                    : 0);
    });
    QCoreApplication::processEvents();
    if (!alive) return;
    // Called directly, so that the first announcement need not wait a minute for the timer's own
    // first tick.
    PublishTimer_Timer();
}

// The size is set before the position because the default position centres the window by its real
// size. With 15 twips to a pixel, a screen 1920 pixels wide and a window of 339: (28800 - 5085) /
// 2 gives 11857 twips, about 790 pixels from the left.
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

// Reads port, online switch, folder and default page afresh and hands them to the server. Setting
// the port or going online can raise ListenFailed or run other handlers, hence the checks that the
// window still exists.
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
    // Down only if the server really listens: the setting alone is not enough, because opening the
    // port may have failed just above.
    stream.setValue(online && www->Online() ? 1 : 0);
    if (www->Online())
        stream.setToolTipText(TranslateText(QStringLiteral("Listening on port")) +
                              QStringLiteral(" %1").arg(www->Port()));
    // Has to follow setOnline, since it weighs what was wanted against what the server now does.
    noteWebServerState(online ? WebServerIntent::Listen : WebServerIntent::StayOffline);
    setWebRoot(WebRootSetting(QDir::currentPath()));
    www->setDefaultPage(ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("DefaultPage"),
                                          QStringLiteral("index.html")));
}

// Prepares the server without opening a port. That heldWebServer_ has a value marks the first run
// as still undecided, and the port kept in it is the one FirstRunEnded chooses if the dialog is
// not confirmed.
void Master::holdWebServer() {
    heldWebServer_ =
        HeldWebServer{ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Online"),
                                        QStringLiteral("Yes")) == QStringLiteral("Yes"),
                      WebPortSetting()};
    ui::ToolbarButton &stream = MasterToolbar->button(QStringLiteral("stream"));
    stream.setValue(0);
    stream.setToolTipText(TranslateText(QStringLiteral("Not listening")));
    setWebRoot(WebRootSetting(QDir::currentPath()));
    www->setDefaultPage(ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("DefaultPage"),
                                          QStringLiteral("index.html")));
}

// Acts once: the held state is dropped before anything else happens, so a later call, or one
// without a first run, returns at once.
void Master::FirstRunEnded(FirstRunOutcome outcome) {
    if (!heldWebServer_) return;
    const int port = heldWebServer_->port;
    heldWebServer_.reset();
    if (outcome == FirstRunOutcome::Confirmed) {
        // What the confirmed dialog stored is what every later start follows too.
        const QPointer<Master> alive(this);
        startWebServer();
        // The attempt at the end of Form_Load found no open port and may have left the
        // announcement due, so it is tried again now.
        if (alive) announceIfDue();
        return;
    }
    // The server stays off until the user switches it on, and then listens on the port the
    // settings name, which the settings dialog shows meanwhile.
    webPortRefused_ = !IsPortNumber(port);
    if (!webPortRefused_) www->choosePort(port);
}

// The intent is passed along because it can differ from the result: a server asked to listen may
// still be offline. An old failure is cleared first, then the button is matched, and the
// announcement comes last as it needs the server online.
void Master::WebServerSwitched(WebServerIntent intent) {
    noteWebServerState(intent);
    showStreamSwitch(intent);
    announceIfDue();
}

void Master::showStreamSwitch(WebServerIntent intent) {
    // The settings dialog switches the server too: "Webserver" shows what it does now, so that
    // its next click turns it the other way.
    ui::ToolbarButton &stream = MasterToolbar->button(QStringLiteral("stream"));
    if (www->Online()) {
        stream.setValue(1);
        stream.setToolTipText(TranslateText(QStringLiteral("Listening on port")) +
                              QStringLiteral(" %1").arg(www->Port()));
    } else if (intent == WebServerIntent::StayOffline) {
        stream.setValue(0);
        stream.setToolTipText(TranslateText(QStringLiteral("Not listening")));
    }
    // Meant to listen and not listening: the failure has put the button up with its reason.
}

// A recorded listen failure counts as well, because noteWebServerState clears it once the server
// listens or is meant to stay offline.
bool Master::WebServerMeantToListen() const {
    return www->Online() || !listenFailure_.isEmpty();
}

// Drops the listen failure once it no longer applies. It is kept while the server is meant to
// listen and still does not.
void Master::noteWebServerState(WebServerIntent intent) {
    if (listenFailure_.isEmpty()) return;
    if (!www->Online() && intent == WebServerIntent::Listen) return;
    listenFailure_.clear();
    // Needed for the case that no failure is left: showStandingFailure then leaves the panel
    // alone, and the old message would still be showing.
    showStatus(StandingFailure());
    showStandingFailure();
}

void Master::setWebRoot(const QString &folder) {
    // The path is handed over first, so it holds even if the folder cannot be made; the user is
    // then told in the status panel.
    www->setPath(folder);
    // The live image is written there: a start from a folder without one must still answer.
    if (QDir(folder).exists() || QDir().mkpath(folder)) return;
    showStatus(TranslateText(QStringLiteral("The web server's folder cannot be made:")) +
               QLatin1Char(' ') + folder);
}

// Besides serving the server's signal, this is called by StreamCommand when the stored port is no
// port number. The number in the first argument is not used.
void Master::www_ListenFailed(int, const QString &description) {
    const QString reason = TranslateText(QStringLiteral("The web server cannot listen:")) +
                           QLatin1Char(' ') + description;
    ui::ToolbarButton &stream = MasterToolbar->button(QStringLiteral("stream"));
    stream.setValue(0);
    stream.setToolTipText(reason);
    // Also where whoever started the program can read it, once however often a try fails
    // alike; it stands in the status panel and the tray tip until the server listens.
    if (reason != listenFailure_) qWarning("%s", qPrintable(reason));
    listenFailure_ = reason;
    showStandingFailure();
}

void Master::closeEvent(QCloseEvent *event) {
    Form_QueryUnload();
    forgetDefaultInstance();
    event->accept();
}

// Runs once, however often closing is asked for. The flag is also what tells a running upload to
// stop, through the test that CaptureAndUpload hands to UploadToServers.
void Master::Form_QueryUnload() {
    if (queryUnloadDone_) return;
    queryUnloadDone_ = true;
    const auto step = [](const std::function<void()> &work) { basic::resumeNext(work); };
    step([this] { Mira->DisconnectDriver(); });
    // Converts to the unit storedTwips reads: 339 pixels become 5085 at 15 twips each. The text is
    // signed because a window to the left of or above the primary screen has negative coordinates.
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
    step([this] { SystemTray->Delete(); });
    step([this] { www->setOnline(false); });
    step([this] { FTPEngine->Disconnect(); });
}

// A longer text may need more lines while the label keeps its size and so sends no resize event,
// hence the check for growth here too.
void Master::showStatus(const QString &text) {
    MasterStatusBar->panel(QStringLiteral("status")).setText(text);
    followStatusGrowth();
}

QString Master::statusText() const {
    return MasterStatusBar->panel(QStringLiteral("status")).Text();
}

void Master::Status_Timer() {
    // A standing failure is not cleared with the passing texts.
    showStatus(StandingFailure());
}

// ---- the publication schedule

void Master::enableCommands(bool enabled) {
    // Locks "Now" and the whole upper bar while the schedule runs or FTPNow is at work. The timer
    // button stays usable, since it is what stops the schedule.
    OtherToolbar->button(QStringLiteral("now")).setEnabled(enabled);
    MasterToolbar->setEnabled(enabled);
}

// Compares whole minutes: a time set to 14:30 does not yet count as past at 14:30:45, but does
// from 14:31 on. A date or time that does not exist gives false.
bool Master::fixedTimeAlreadyPast() const {
    const QDate date(updateTime_.Year, updateTime_.Month, updateTime_.Day);
    const QTime time(updateTime_.Hour, updateTime_.Minute, 0);
    if (!date.isValid() || !time.isValid()) return false;
    const QDateTime current = now();
    const QDateTime currentMinute(
        current.date(), QTime(current.time().hour(), current.time().minute()), current.timeSpec());
    return QDateTime(date, time, current.timeSpec()) < currentMinute;
}

// Starts the schedule without publishing at once: the due time is worked out here and
// MasterTimer_Timer acts on it. TYPE 0 is the fixed time, which comes only once; other values
// repeat.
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

// scheduleRunning_ is kept apart from the timer's own state because MasterTimer_Timer switches the
// timer off during a run and afterwards needs to know whether a stop came in between.
void Master::FTPStop() {
    enableCommands(true);
    scheduleRunning_ = false;
    MasterTimer->setEnabled(false);
    showStatus(TranslateText(QStringLiteral("Stopped")));
    // Must stay the last statement: the events run here may close the window, and nothing of it is
    // touched afterwards.
    QCoreApplication::processEvents();
}

void Master::FTPNow() {
    if (publishing_) {
        showStatus(TranslateText(QStringLiteral("A publication is under way")));
        return;
    }
    const QPointer<Master> alive(this);
    // The commands stay locked through the early return below too; the queued call that follows
    // the saving goes on from there and unlocks them when its publication is done.
    enableCommands(false);
    if (capturing_) {
        // The saving of a motion's picture is below this click on the stack and holds the
        // capture: the publication asked for is made once that saving ends.
        nowAwaitsSaving_ = true;
        return;
    }
    QCoreApplication::processEvents();
    if (!alive) return;
    CaptureAndUpload(JpegFailureReport::MessageBox);
    if (!alive) return;
    QCoreApplication::processEvents();
    if (!alive) return;
    enableCommands(true);
}

// Shows the due time at each tick and starts a run once it is reached. The next time is worked out
// from the moment the run has ended, so a slow upload does not leave missed runs to catch up with.
void Master::MasterTimer_Timer() {
    // A failure of the last run stays in sight until its step works again or the user acts.
    if (const QString failure = StandingFailure(); !failure.isEmpty())
        showStatus(failure);
    else
        showStatus(TranslateText(QStringLiteral(" Next Update: ")) +
                   schedule::UpdateTimeText(updateTime_, 4));
    // A publication under way (one made now by hand) or the saving of a motion's picture ends
    // first: a run started inside it would find the capture taken and publish nothing. A later
    // tick fires then.
    if (publishing_ || capturing_ || fixedTimePast_) return;
    if (!schedule::UpdateTimeReached(updateTime_, now())) return;
    const QPointer<Master> alive(this);
    // Switched off for the length of the run, which lets events through and would otherwise
    // receive its own ticks.
    MasterTimer->setEnabled(false);
    CaptureAndUpload(JpegFailureReport::Silent);
    if (!alive) return;
    // A stop that came during the run stands.
    if (!scheduleRunning_) return;
    const bool fixedMode =
        WebcamNumber(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("1")) == 0;
    // A fixed time is served once, so the timer stays off until FTPRun switches it on again.
    if (fixedMode) return;
    updateTime_ = schedule::NextUpdateTime(WebcamApplication, now());
    MasterTimer->setEnabled(true);
}

// True means the run came to its end, even if the picture or the upload failed; those failures are
// kept by noteStep. False means another publication was under way or the window closed.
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
        // The stop test looks at alive first, so that queryUnloadDone_ is not read from a window
        // that no longer exists.
        const UploadOutcome upload = UploadToServers(
            *FTPEngine, fileName, [this](const QString &text) { showStatus(text); },
            [this, alive] { return !alive || queryUnloadDone_; });
        if (!upload.finished || !alive) return false; // the window closed during the run
        noteStep(PublicationStep::Upload, upload.failure);
        // Comes after the upload, when the run needs the line no more, and happens whether or not
        // the upload succeeded.
        if (WebcamSwitch(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral("1")))
            basic::resumeNext([] { platformcalls::HangUpDialUp(); });
    }
    publishing_ = false;
    return true;
}

// Takes the frame by way of the clipboard, stamps it on TargetPic and writes it as a JPEG, then
// adds an archive copy if wanted. Once capturing_ is set, each exit with the window still alive
// goes through endCapture. The result is that of the published picture; a failed archive copy is
// only noted.
bool Master::CaptureAndSaveImage(JpegFailureReport report) {
    if (capturing_) return false;
    const QPointer<Master> alive(this);
    capturing_ = true;
    // Emptied first, so that a camera that delivers nothing shows up as a null frame instead of an
    // older picture being taken for a new one.
    clipboard::clear();
    Mira->ImageOnClipboard();
    const QImage frame = clipboard::frame();
    clipboard::clear();
    if (frame.isNull()) {
        showStatus(TranslateText(QStringLiteral("No picture from the camera")));
        endCapture();
        return false;
    }
    TargetPic->setPicture(frame);
    const QString folder = shell::withTrailingSlash(QDir::currentPath());
    // Read once and used for the stamp, the macros and the next update time, so that they agree
    // even if the second changes on the way.
    const QDateTime stampTime = now();
    const imagestamp::ImageStampOptions options =
        imagestamp::ReadImageStampOptions(WebcamApplication, ProgramTitle(), folder);
    const QString nextText =
        schedule::UpdateTimeText(schedule::NextUpdateTime(WebcamApplication, stampTime), 2);
    const QString caption = imagestamp::ExpandStampMacros(
        options.TextString, QLatin1Char('%'), imagestamp::MacroCase::Exact, stampTime, nextText);
    imagestamp::StampPicture(*TargetPic, options, caption, stampTime);
    // An empty result is what noteStep takes as success. In the message box mode it is empty for
    // failures too, so that the user is not told the same thing twice.
    const auto writeFailure = [report](bool written, const QString &fileName) {
        // A message box has told the user already, who has answered it.
        if (written || report != JpegFailureReport::Silent) return QString();
        return QStringLiteral("Error writing ") + fileName + QStringLiteral("JPEG File.");
    };
    const QString published = folder + options.FileName;
    bool saved = imagejpeg::SaveImageAsJpeg(*TargetPic, published, options.Quality, report);
    noteStep(PublicationStep::Picture, writeFailure(saved, published));
    // The events run here may close the window, so its members are used again only after the
    // check.
    QCoreApplication::processEvents();
    if (!alive) return false;
    if (options.SaveACopy) {
        const QString copy = imagestamp::UniqueArchiveCopyPath(options.ArchiveFolder, now());
        const bool copied = imagejpeg::SaveImageAsJpeg(*TargetPic, copy, options.Quality, report);
        // Recorded under a step of its own, so a good copy does not hide a picture that could not
        // be written, or the reverse.
        noteStep(PublicationStep::ArchiveCopy, writeFailure(copied, copy));
        QCoreApplication::processEvents();
        if (!alive) return false;
    }
    endCapture();
    return saved;
}

// Frees the capture and makes up for a click on "Now" that came while it was held. Clearing the
// flag before queuing makes one waiting request lead to one publication.
void Master::endCapture() {
    capturing_ = false;
    if (!nowAwaitsSaving_) return;
    nowAwaitsSaving_ = false;
    // Queued: the caller of the saving runs to its end first.
    QMetaObject::invokeMethod(this, &Master::FTPNow, Qt::QueuedConnection);
}

void Master::noteStep(PublicationStep step, const QString &failure) {
    // The step's value is the index, so the order of PublicationStep decides which failure
    // StandingFailure puts first.
    QString &standing = standingFailures_[static_cast<std::size_t>(step)];
    // Nothing failed and nothing stood: returning here leaves a passing status text and the tray
    // tip as they are.
    if (failure.isEmpty() && standing.isEmpty()) return;
    standing = failure;
    showStandingFailure();
}

QString Master::StandingFailure() const {
    // The latest step's failure when several stand: the upload comes last.
    for (auto failure = standingFailures_.rbegin(); failure != standingFailures_.rend(); ++failure)
        if (!failure->isEmpty()) return *failure;
    // The web server's failure is given only while no publication step has one. An empty text
    // means that nothing stands.
    return listenFailure_;
}

// Writes to the panel only when there is a failure, so a passing text is not wiped; the tray tip
// is set in both cases and goes back to "Ready".
void Master::showStandingFailure() {
    const QString failure = StandingFailure();
    if (!failure.isEmpty()) showStatus(failure);
    const QString tip = failure.isEmpty() ? TranslateText(QStringLiteral("Ready")) : failure;
    basic::resumeNext([&] {
        SystemTray->setToolTip(tip);
        SystemTray->Update(QPixmap(), tip);
    });
}

// A permitted click on a toolbar button counts as having seen the failures. listenFailure_ is left
// alone, because it describes a state that still lasts.
void Master::AcknowledgeFailures() {
    if (std::all_of(standingFailures_.begin(), standingFailures_.end(),
                    [](const QString &failure) { return failure.isEmpty(); }))
        return;
    for (QString &failure : standingFailures_)
        failure.clear();
    showStandingFailure();
}

// ---- the live image and the announcement

void Master::www_Execute(std::int16_t RemoteSocket, const QString &Parameter) {
    liveImage_->request(RemoteSocket, Parameter);
}

// Form_Load and the settings command call this as well as the timer, and each such call counts as
// a tick.
void Master::PublishTimer_Timer() {
    // A tick while the last request still waits for its answer is passed over.
    if (announcing_) return;
    ++announcementTicks_;
    announceIfDue();
}

// Announces when more than 20 ticks have been counted. With publishing off or no directory set,
// the count starts again from 0; only a server that is not listening leaves it as it is, so that
// the announcement goes out as soon as a later call finds the port open.
void Master::announceIfDue() {
    if (announcing_ || announcementTicks_ <= TicksBetweenAnnouncements) return;
    const bool publishing = ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Publish"),
                                              QStringLiteral("Yes")) == QStringLiteral("Yes");
    LiveDirectoryAnnouncement announcement;
    // Trimmed, so that a directory of nothing but blanks counts as none.
    announcement.directory =
        ReadWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Directory"), QString()).trimmed();
    const bool announcing = publishing && !announcement.directory.isEmpty();
    // The address names the port the server listens on: while it listens nowhere there is
    // nothing to tell, and the announcement stays due until it does.
    if (announcing && !www->Online()) return;
    announcementTicks_ = 0;
    if (!announcing) return;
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
    // The count is already back at 0, so a tick handled here does not start a second announcement.
    QCoreApplication::processEvents();
    if (!alive) return;
    // The request keeps the event loop running, so ticks and server switches arrive while it
    // waits; this flag turns them away.
    announcing_ = true;
    inet::HttpGetOptions options;
    options.connectTimeoutMs = AnnouncementConnectMs;
    options.inactivityTimeoutMs = AnnouncementSilenceMs;
    options.totalTimeoutMs = AnnouncementWholeMs;
    // The answer is not looked at, so 65536 bytes are plenty.
    options.maximumBodyBytes = 64 * 1024;
    options.whileWaiting = inet::WhileWaiting::RunEvents;
    // The result is dropped: a failed announcement is not shown, and the next try comes when the
    // count has passed the limit again.
    inet::httpGet(url, options);
    if (alive) announcing_ = false;
}

// ---- commands and control events

bool Master::PasswordGate() {
    // A password is asked for only if the stored value begins with the number 1; with nothing
    // stored, commands run without one.
    if (programsettings::LeadingNumber(ReadWebcamSetting(
            QStringLiteral("PREF"), QStringLiteral("USEPASS"), QStringLiteral("0"))) != 1)
        return true;
    const QPointer<Master> alive(this);
    frmPassword::Ask(WebcamApplication, this);
    // A window destroyed while the password was being asked for counts as a refusal, so callers
    // return without touching it.
    return alive && PasswordAccepted;
}

bool Master::PasswordGate(ui::ToolbarButton &button) {
    if (PasswordGate()) return true;
    // A refused command leaves a two-state button as it was, so the button keeps telling the
    // truth about the state it switches.
    if (button.Style() == ui::ButtonStyle::Check) button.setValue(button.down() ? 0 : 1);
    return false;
}

void Master::MasterToolbar_ButtonClick(ui::ToolbarButton &button) {
    // Asked before the failures are acknowledged, so a refused click leaves them standing.
    if (!PasswordGate(button)) return;
    AcknowledgeFailures();
    const QString &key = button.Key();
    if (key == QStringLiteral("stream")) {
        StreamCommand(button);
    } else if (key == QStringLiteral("gallery")) {
        // Made on first use and kept for later clicks; the pictures are read again each time.
        if (!gallery_) gallery_ = new Gallery(WebcamApplication);
        gallery_->Get_Pictures();
    } else if (key == QStringLiteral("settings")) {
        const QPointer<Master> alive(this);
        settingsdialog::frmAllSettings::instance().exec();
        // The dialog may have changed what is announced or whether the server listens, so an
        // announcement that is due goes out now and not at the next tick.
        if (alive) PublishTimer_Timer();
    } else if (key == QStringLiteral("about")) {
        smallwindows::frmAbout::instance().exec();
    }
}

void Master::StreamCommand(ui::ToolbarButton &stream) {
    const bool listen = stream.down();
    // Stored before the attempt, so the user's wish holds at the next start even if the port
    // cannot be opened now.
    WriteWebcamSetting(QStringLiteral("WWW"), QStringLiteral("Online"), yesOrNo(listen));
    // The server follows the button at once; a port that cannot be opened puts the button
    // back through ListenFailed, with the reason.
    const QPointer<Master> alive(this);
    if (listen && webPortRefused_) {
        www_ListenFailed(0, TranslateText(QStringLiteral("the stored port is no port number")));
        return;
    }
    www->setOnline(listen);
    if (!alive) return;
    // After a failed attempt the server is still offline with the intent to listen, and the
    // failure with its reason therefore stays in place.
    WebServerSwitched(listen ? WebServerIntent::Listen : WebServerIntent::StayOffline);
}

// The "about" entry opens its window with show and returns at once, while the button itself runs
// the same window with exec and waits for it.
void Master::MasterToolbar_ButtonMenuClick(ui::ButtonMenu &item) {
    if (item.Key == QStringLiteral("about"))
        smallwindows::frmAbout::instance().show();
    else if (item.Key == QStringLiteral("splash"))
        smallwindows::Splash::instance().show();
    else if (item.Key == QStringLiteral("web"))
        windowsapi::ShellOpen(MakerWebSite);
    else if (item.Key == QStringLiteral("check"))
        Autoupdate->CheckForUpdate(QStringLiteral("zelp"),
                                   Update::VersionCode(MORVANEL_VERSION_MAJOR,
                                                       MORVANEL_VERSION_MINOR,
                                                       MORVANEL_VERSION_REVISION),
                                   QStringLiteral("zelp_upgrade.exe"));
}

void Master::OtherToolbar_ButtonClick(ui::ToolbarButton &button) {
    if (!PasswordGate(button)) return;
    AcknowledgeFailures();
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
        // Only stores the switch; nothing is sent until the next publication reads it.
        WriteWebcamSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"),
                           button.down() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Area and sensitivity are set anew at each switch, before the detector changes state, so it does
// not start with values left from earlier.
void Master::MotionCommand(bool on) {
    Mira->setMotionArea_x1(0);
    Mira->setMotionArea_x2(100);
    Mira->setMotionArea_y1(0);
    Mira->setMotionArea_Y2(100);
    std::int32_t sensitivity = MotionSensitivity;
    Mira->setMotionSensivity(sensitivity);
    Mira->setMotionDetector(on);
    // Reports what the control says of itself, not what was asked for, so a detector that did not
    // start is not shown as enabled.
    showStatus(TranslateText(Mira->MotionDetector() ? QStringLiteral("Motion Detector Enable")
                                                    : QStringLiteral("Motion Detector Disable")));
}

void Master::Mira_DeviceConnected(const QString &Key) {
    basic::resumeNext([&] {
        // The first three characters of the key name the driver system and the rest is the
        // device's ID: "VFW0" is stored as "VFW" and "0", the two parts ConnectDriver takes at the
        // next start.
        programsettings::WriteSetting(DeviceApplication, QStringLiteral("Device"),
                                      QStringLiteral("System"), Key.left(3));
    });
    basic::resumeNext([&] {
        programsettings::WriteSetting(DeviceApplication, QStringLiteral("Device"),
                                      QStringLiteral("ID"), Key.mid(3));
    });
    // The two fields part ways later: a disconnection or failed connection empties
    // deviceConnectedNow_, while ConnectedDevice keeps the last key.
    ConnectedDevice = Key;
    deviceConnectedNow_ = Key;
}

void Master::ConnectDevice(const QString &system, const QString &id) {
    // Cleared before connecting, not after, because the signal for success may arrive during the
    // call and its key would then be lost.
    deviceConnectedNow_.clear();
    Mira->ConnectDriver(system, id);
}

void Master::DisconnectDevice() {
    Mira->DisconnectDriver();
    deviceConnectedNow_.clear();
}

// Fetches a frame the same way as CaptureAndSaveImage, but neither stamps nor saves it. The image
// is null if the camera put nothing on the clipboard.
QImage Master::CurrentFrame() {
    clipboard::clear();
    Mira->ImageOnClipboard();
    const QImage frame = clipboard::frame();
    clipboard::clear();
    return frame;
}

// Saves a picture without uploading it. Motion reported while a capture is under way changes only
// the status text, as the capturing_ check turns the second one down. A write failure then stands
// in the status panel instead of waiting in a message box.
void Master::Mira_MotionDetected() {
    showStatus(TranslateText(QStringLiteral("Motion Detected")));
    CaptureAndSaveImage(JpegFailureReport::Silent);
}

} // namespace webcam
