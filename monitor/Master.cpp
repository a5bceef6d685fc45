/*
 * Runs the monitor's main window: it shows the camera picture, takes stamped JPEG snapshots and
 * sends them to the configured FTP servers, on a schedule or at once. A timer tick or a button
 * leads to CaptureAndUpload, which has CaptureAndSaveImage write the file and then sends its bytes
 * server by server; the motion detector uses the same snapshot step but sends nothing. Much of
 * this handles events while it runs, so the window can be closed in the middle: flags such as
 * uploading_, capturing_ and calling_ hold off a second entry or an early exit, and a QPointer
 * named alive is tested before members are used again. Form_Load must run after the constructor,
 * and closeEvent saves what it restores.
 */
#include "monitor/Master.h"

#include "common/ftpserverlist/FtpServerList.h"
#include "common/gallery/Gallery.h"
#include "common/imagejpeg/ImageJpeg.h"
#include "common/imagestamp/ImageStamp.h"
#include "common/msvideo/MSVIDEO.h"
#include "common/password/frmPassword.h"
#include "common/programsettings/ProgramSettings.h"
#include "common/settingsdialog/DevicePage.h"
#include "common/settingsdialog/frmAllSettings.h"
#include "common/smallwindows/frmAbout.h"
#include "common/smallwindows/frmMenu.h"
#include "common/windowsapi/WindowsAPI.h"
#include "monitor/Internet.h"
#include "monitor/MainModule.h"
#include "monitor/MonitorSettings.h"
#include "monitor/SnapshotText.h"
#include "monitor/SysTrayAPI.h"
#include "monitor/remote/Remote.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace monitor {

namespace {

constexpr int MotionIntervalMs = 300;
// The schedule is polled at this rate, so a due upload starts up to about half a second after its
// time, or later when the event loop is held up.
constexpr int ScheduleClockMs = 500;
constexpr int MinimumWidthPixels = 250;
constexpr int MinimumHeightPixels = 230;
constexpr int StatusHeightPixels = 18; // 270 twips

// Adds the slash only where it is missing, so a program running in "/" does not get "//".
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The default travels as text, like a stored value, and the result is rounded to whole twips. In
// the default rounding mode a half goes to the even neighbour: 5677.5 becomes 5678.
int storedTwips(const QString &key, double defaultTwips) {
    return static_cast<int>(
        std::nearbyint(MonitorNumber(QStringLiteral("LOAD"), key, QString::number(defaultTwips))));
}

// The picture shown wherever no live picture covers the video area, and the frame of a
// snapshot taken without a camera.
QImage makeTestCard() {
    QImage card(320, 240, QImage::Format_RGB32);
    const QRgb bars[] = {qRgb(192, 192, 192), qRgb(192, 192, 0), qRgb(0, 192, 192), qRgb(0, 192, 0),
                         qRgb(192, 0, 192),   qRgb(192, 0, 0),   qRgb(0, 0, 192)};
    QPainter painter(&card);
    // The extra pixel makes up for the division cutting off the remainder: 320 / 7 gives 45, and
    // seven bars of 46 cover 322 pixels, so no gap is left at the right edge and the last bar
    // loses two pixels.
    const int barWidth = card.width() / 7 + 1;
    for (int i = 0; i < 7; ++i)
        painter.fillRect(i * barWidth, 0, barWidth, card.height() * 3 / 4, QColor(bars[i]));
    painter.fillRect(0, card.height() * 3 / 4, card.width(), card.height() / 4, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, card.height() * 3 / 4, card.width(), card.height() / 4),
                     Qt::AlignCenter, ProgramTitle());
    return card;
}

// The schedule's two tray pictures: the test card, and the test card with a mark while it works.
QPixmap trayPicture(const QImage &card, bool working) {
    // The scaling does not keep proportions: the 320 by 240 card is squeezed into the full 32 by
    // 32 square. The painter below lives in its own block, so it has finished with the pixmap
    // before the pixmap is returned.
    QPixmap picture = QPixmap::fromImage(card.scaled(32, 32));
    if (working) {
        QPainter painter(&picture);
        painter.setBrush(Qt::red);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(18, 18, 12, 12);
    }
    return picture;
}

} // namespace

// Builds the widgets and their wiring without reading the saved place, opening the camera or
// adding the tray icon, which Form_Load does. The order counts: the tray pictures need testCard_,
// buildToolbars fills toolbars that must exist, and wireControls attaches handlers to both the
// toolbars and the timers.
Master::Master()
    : Beep([] { QApplication::beep(); })
    , clock_([] { return QDateTime::currentDateTime(); })
    , testCard_(makeTestCard()) {
    trayPictures_[0] = trayPicture(testCard_, false);
    trayPictures_[1] = trayPicture(testCard_, true);
    // Without a system frame there is no title bar to drag or close by. The caption strip and the
    // DragForm calls in the mouse handlers take its place.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(ProgramTitle());
    setMinimumSize(MinimumWidthPixels, MinimumHeightPixels);
    internet_ = std::make_unique<Internet>([this](const QString &text) { showStatus(text); });

    buildCaptionStrip();
    MasterControls = new QWidget(this);
    MasterControls->installEventFilter(this);
    MasterToolbar = new ui::Toolbar(MasterControls);
    VideoWindow = new QWidget(MasterControls);
    VideoWindow->setAutoFillBackground(true);
    Mira = new QLabel(VideoWindow);
    Mira->setPixmap(QPixmap::fromImage(testCard_));
    Mira->setScaledContents(true);
    OtherToolbar = new ui::Toolbar(MasterControls);
    // A hidden work surface: the motion detector puts its frames here, and CaptureAndSaveImage
    // draws its stamp here before saving. Each replaces what the other left behind.
    TargetPic = new PictureBox(this);
    TargetPic->hide();
    MasterStatus = new ui::Label(QString(), this);
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPointSizeF(8.25);
    MasterStatus->setFont(statusFont);
    MasterStatus->resize(MasterStatus->width(), StatusHeightPixels);
    // One line as wide as the window: a longer text is there whole in its tool tip.
    MasterStatus->showCutCaptionInToolTip();
    MotionTimer = new ui::Timer(this, MotionIntervalMs, false);
    MasterTimer = new ui::Timer(this, ScheduleClockMs, false);
    buildToolbars();
    wireControls();
}

Master::~Master() = default;

void Master::buildCaptionStrip() {
    CaptionToolbar = new ui::Toolbar(this);
    // The minor version is padded to two digits, so version 2 with minor 5 reads "2.05".
    CaptionPicture = new QLabel(QStringLiteral("  %1 %2.%3")
                                    .arg(ProgramTitle())
                                    .arg(MORVANEL_VERSION_MAJOR)
                                    .arg(MORVANEL_VERSION_MINOR, 2, 10, QLatin1Char('0')));
    QFont titleFont(QStringLiteral("Arial"), 9, QFont::Bold);
    CaptionPicture->setFont(titleFont);
    CaptionPicture->installEventFilter(this);
    CaptionToolbar->addPlaceholder(QStringLiteral("space"), CaptionPicture);
    CaptionToolbar->addSeparatorButton(QStringLiteral("separador"));
    CaptionToolbar->addButton(QStringLiteral("notontop"), QString(), ui::ButtonStyle::ButtonGroup)
        .setToolTipText(QStringLiteral("Not On Top"));
    CaptionToolbar->addButton(QStringLiteral("ontop"), QString(), ui::ButtonStyle::ButtonGroup)
        .setToolTipText(QStringLiteral("On Top"));
    CaptionToolbar->addButton(QStringLiteral("minimize"), QStringLiteral("_"))
        .setToolTipText(QStringLiteral("Minimize"));
    CaptionToolbar->addButton(QStringLiteral("close"), QStringLiteral("X"))
        .setToolTipText(QStringLiteral("Close"));
    CaptionToolbar->button(QStringLiteral("notontop")).setCaption(QStringLiteral("v"));
    CaptionToolbar->button(QStringLiteral("ontop")).setCaption(QStringLiteral("^"));
}

// The keys given here are what the click handlers compare and what the rest of the class looks
// buttons up by, so a renamed key must change everywhere. The "timer" button is also state:
// whether it is down decides if the schedule goes on after a run.
void Master::buildToolbars() {
    MasterToolbar->addButton(QStringLiteral("gallery"), QStringLiteral("Gallery  "))
        .setToolTipText(QStringLiteral("Organize all captured images..."));
    MasterToolbar->addButton(QStringLiteral("call"), QStringLiteral("Call...    "))
        .setToolTipText(QStringLiteral("Call to a remote computer..."));
    MasterToolbar->addButton(QStringLiteral("settings"), QStringLiteral("Settings"))
        .setToolTipText(QStringLiteral("Internet Server, Update Time, Image Effects..."));
    MasterToolbar->addButton(QStringLiteral("about"), QStringLiteral("About..."));

    OtherToolbar
        ->addButton(QStringLiteral("timer"), QStringLiteral("Timer "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Run"));
    OtherToolbar->addButton(QStringLiteral("ftp"), QStringLiteral("FTP  "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("FTP Now"));
    OtherToolbar
        ->addButton(QStringLiteral("motion"), QStringLiteral("Motion  "), ui::ButtonStyle::Check)
        .setToolTipText(QStringLiteral("Stop"));
    OtherToolbar->addButton(QStringLiteral("now"), QStringLiteral("Now  "));
    // Comes last because it looks up the "now" button, which must have been added by then.
    enableCommands(true);
}

void Master::wireControls() {
    CaptionToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        CaptionToolbar_ButtonClick(button);
    };
    MasterToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        MasterToolbar_ButtonClick(button);
    };
    OtherToolbar->ButtonClick = [this](ui::ToolbarButton &button) {
        OtherToolbar_ButtonClick(button);
    };
    MotionTimer->Tick = [this] { MotionTimer_Timer(); };
    MasterTimer->Tick = [this] { MasterTimer_Timer(); };
}

// The commands follow the upload run.
void Master::enableCommands(bool enabled) {
    // The upper bar is switched as a whole, but on the lower bar just "now" is. Timer, FTP and
    // motion can therefore still be switched while a run is under way.
    MasterToolbar->setEnabled(enabled);
    OtherToolbar->button(QStringLiteral("now")).setEnabled(enabled);
}

void Master::showStatus(const QString &text) {
    MasterStatus->setCaption(text);
}

// Steps wrapped in resumeNext stand alone, so a runtime error in the tray or the camera need not
// stop the load. Two things do end it early, leaving loadCompleted_ false: InternetOpen failing,
// and the window going away while events are handled.
void Master::Form_Load() {
    const QPointer<Master> alive(this);
    const auto step = [](const std::function<void()> &work) { basic::resumeNext(work); };
    step([this] {
        CaptionToolbar->button(QStringLiteral("ontop")).setValue(0);
        CaptionToolbar->button(QStringLiteral("notontop")).setValue(1);
    });
    step([this] {
        TrayAddIcon(this, smallwindows::frmMenu::instance().MasterMenu);
        TraySetTip(TrayTipText(QStringLiteral("Ready")));
    });
    const QString index =
        ReadMonitorSetting(QStringLiteral("VFW"), QStringLiteral("INDEX"), QString());
    // An empty index means no driver has been chosen. No capture window is made then, and the test
    // card stays on view.
    if (!index.isEmpty())
        step([this, &index] {
            std::int32_t driver = basic::toInt32(programsettings::LeadingNumber(index));
            Init_Video(driver);
        });
    step([this] { restorePlace(); });
    UseOverlay = ReadMonitorSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY"),
                                    QStringLiteral("NO")) == QStringLiteral("YES");
    // Init_Video has already placed the picture, but before the saved size and UseOverlay were
    // read. This second pass applies both.
    step([this] { Resize_Video(); });
    if (!internet_->InternetOpen()) {
        internet_->ShowInternetError(0, QStringLiteral("InternetOpen"));
        return;
    }
    // The timer button is set before FTPRun because FTPRun starts the schedule clock only if it
    // finds the button down. FTPRun also makes a first run at once, so the load goes on only after
    // that run has ended.
    if (MonitorNumber(QStringLiteral("PREF"), QStringLiteral("ARUN"), QStringLiteral("0")) == 1) {
        OtherToolbar->button(QStringLiteral("timer")).setValue(1);
        QCoreApplication::processEvents();
        if (!alive) return;
        step([this] { FTPRun(); });
    } else {
        OtherToolbar->button(QStringLiteral("timer")).setValue(0);
        QCoreApplication::processEvents();
        if (!alive) return;
        step([this] { FTPStop(); });
    }
    if (!alive) return;
    OtherToolbar->button(QStringLiteral("ftp"))
        .setValue(
            MonitorNumber(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("0")) == 1
                ? 1
                : 0);
    QCoreApplication::processEvents();
    if (!alive) return;
    // Main unloads the window when this is still false, so it is set last, behind each early
    // return.
    loadCompleted_ = true;
}

// The size comes first because the defaults for TOP and LEFT centre the window by its actual size.
// At 15 twips to the pixel the default 5085 by 4845 twips is 339 by 323 pixels, and a stored width
// of 3000 twips, or 200 pixels, is raised to the minimum of 250.
void Master::restorePlace() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int widthTwips = storedTwips(QStringLiteral("WIDTH"), 5085);
    const int heightTwips = storedTwips(QStringLiteral("HEIGHT"), 4845);
    resize(std::max(MinimumWidthPixels, basic::twipsToPixels(widthTwips)),
           std::max(MinimumHeightPixels, basic::twipsToPixels(heightTwips)));
    const int topTwips =
        storedTwips(QStringLiteral("TOP"),
                    (basic::pixelsToTwips(screen.height()) - basic::pixelsToTwips(height())) / 2.0);
    const int leftTwips =
        storedTwips(QStringLiteral("LEFT"),
                    (basic::pixelsToTwips(screen.width()) - basic::pixelsToTwips(width())) / 2.0);
    move(basic::twipsToPixels(leftTwips), basic::twipsToPixels(topTwips));
}

void Master::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Master::Form_Resize() {
    // A maximized window keeps the layout it had before.
    if (isMaximized()) return;
    const int border = 1;
    const int captionHeight = CaptionToolbar->sizeHint().height();
    const int panelTop = captionHeight + 4;
    const int panelLeft = 5;
    const int panelWidth = std::max(0, width() - 2 * panelLeft - 8 * border);
    // With a window 323 pixels high and a caption 26 high, the panel starts at 30 and gets 323 -
    // 30 - 18 - 6 = 269 pixels. The status line then starts at 301 and ends at 319, inside the
    // window. The lower limit of 0 keeps the size from going negative.
    MasterControls->setGeometry(panelLeft, panelTop, panelWidth,
                                std::max(0, height() - panelTop - StatusHeightPixels - 6));
    CaptionToolbar->setGeometry(0, 2, width() - 8 * border, captionHeight);
    // Keeps room for the buttons at the right, reckoned as six caption heights. A bar 331 wide and
    // 26 high leaves 331 - 156 - 5 = 170 pixels for the title.
    CaptionPicture->setFixedWidth(
        std::max(0, CaptionToolbar->width() - 6 * captionHeight - panelLeft));
    MasterToolbar->setGeometry(0, 0, MasterControls->width() - 4,
                               MasterToolbar->sizeHint().height());
    const int otherHeight = OtherToolbar->sizeHint().height();
    OtherToolbar->setGeometry(0, MasterControls->height() - otherHeight - 4, MasterToolbar->width(),
                              otherHeight);
    MasterStatus->setGeometry(MasterControls->x(),
                              MasterControls->y() + MasterControls->height() + 2,
                              MasterControls->width(), StatusHeightPixels);
    // Must follow the toolbar geometry above, since Resize_Video works out the video area from the
    // heights of both toolbars. The guard keeps a capture error from leaving the resize event, as
    // Qt does not support exceptions thrown through its event handling.
    basic::resumeNext([this] { Resize_Video(); });
}

void Master::Resize_Video() {
    // The video gets what the two toolbars leave: in a panel 269 high with toolbars of 30 each,
    // 269 - 60 - 5 = 204 pixels.
    VideoWindow->setGeometry(0, MasterToolbar->height(), MasterControls->width(),
                             std::max(0, MasterControls->height() - MasterToolbar->height() -
                                             OtherToolbar->height() - 5));
    Mira->setGeometry(0, 0, VideoWindow->width(), VideoWindow->height());
    // Without a capture window there is nothing to place or start; the test card shows (and
    // no "cannot set preview mode" box comes up at every resize).
    if (captureWindow_ == 0 || !win::IsWindow(captureWindow_)) return;
    basic::resumeNext([this] {
        msvideo::CapSetWindowPos(captureWindow_, 0, 0, VideoWindow->height(), VideoWindow->width());
    });
    basic::resumeNext([this] { msvideo::CapPreviewScale(captureWindow_, true); });
    // Overlay and preview exclude each other here: with overlay chosen the method ends before the
    // preview rate is read. The capture calls are guarded one by one, so an error in one does not
    // skip the next.
    if (UseOverlay) {
        basic::resumeNext([this] { msvideo::CapOverlay(captureWindow_); });
        return;
    }
    basic::resumeNext([this] {
        const std::int16_t rate = basic::toInt16(
            MonitorNumber(QStringLiteral("PREF"), QStringLiteral("PFR"), QStringLiteral("12")));
        msvideo::CapPreview(captureWindow_, rate);
    });
}

// The Device page offers the driver's own dialogs and overlay only where the driver has them;
// asking loads the settings dialog, hidden, when it is not loaded.
void Master::showDriverDialogs() {
    settingsdialog::DevicePage &device = *settingsdialog::frmAllSettings::instance().Device;
    // After a failed connection driverCaps_ is all zero, so the three dialog buttons and overlay
    // are disabled together.
    device.VideoSettings->button(QStringLiteral("videodisplay"))
        .setEnabled(driverCaps_.fHasDlgVideoDisplay != 0);
    device.VideoSettings->button(QStringLiteral("videosource"))
        .setEnabled(driverCaps_.fHasDlgVideoSource != 0);
    device.VideoSettings->button(QStringLiteral("videoformat"))
        .setEnabled(driverCaps_.fHasDlgVideoFormat != 0);
    device.ViewMode->button(QStringLiteral("overlay")).setEnabled(driverCaps_.fHasOverlay != 0);
}

// Lets go of the old driver, makes a new capture window inside VideoWindow and connects it. The
// index is saved even when the connection fails, so the next start tries the same driver again.
void Master::Init_Video(std::int32_t &driverIndex) {
    // Qt stacks override cursors, so this one needs the matching restore at the end. An early
    // return added in between would leave the wait cursor showing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (captureWindow_ != 0) msvideo::CapDriverDisconnect(captureWindow_);
    captureWindow_ = msvideo::CapCreateWindow(win::handleOf(VideoWindow));
    // A handle of 0 is this class's sign for "no camera", so a window whose driver did not connect
    // is given up here. Otherwise snapshots would ask it for frames instead of going straight to
    // the test card.
    if (captureWindow_ != 0 && !msvideo::CapDriverConnect(captureWindow_, driverIndex)) {
        msvideo::CapDriverDisconnect(captureWindow_);
        captureWindow_ = 0;
    }
    // Cleared before the query, so that capabilities of the previous driver cannot outlive a
    // failed connection.
    driverCaps_ = {};
    if (captureWindow_ != 0) msvideo::CapDriverGetCaps(captureWindow_, driverCaps_);
    basic::resumeNext([this] { showDriverDialogs(); });
    basic::resumeNext([this] { Resize_Video(); });
    WriteMonitorSetting(QStringLiteral("VFW"), QStringLiteral("INDEX"),
                        programsettings::SignedNumberText(driverIndex));
    QApplication::restoreOverrideCursor();
}

void Master::DisconnectDriver() {
    if (captureWindow_ != 0) msvideo::CapDriverDisconnect(captureWindow_);
    // Zeroing the handle is what sends later snapshots to the test card and makes Resize_Video
    // stop after placing it.
    captureWindow_ = 0;
    driverCaps_ = {};
}

// Takes one camera frame through the clipboard's frame slot into TargetPic and has the detector
// judge it. With no camera, or when the copy fails, TargetPic keeps its last picture and that is
// judged again.
void Master::MotionTimer_Timer() {
    try {
        if (captureWindow_ != 0 && msvideo::CapEditCopy(captureWindow_)) {
            const QImage frame = clipboard::frame(clipboard::Target::FrameSlot);
            clipboard::clear(clipboard::Target::FrameSlot);
            // A copy that reports success but yields no picture is raised as an error, so it takes
            // the same way out as other runtime errors: the catch below switches the detector off.
            if (frame.isNull()) throw basic::RuntimeError(basic::ErrInvalidProcedureCall);
            TargetPic->setPicture(frame);
        }
        if (detector_.Judge(SampleAverage(TargetPic->Picture())) != MotionVerdict::Motion) return;
        showStatus(QStringLiteral("Motion Detected"));
        // Saves the picture locally without uploading it. TargetPic holds the stamped snapshot
        // afterwards, until the next frame replaces it.
        CaptureAndSaveImage();
        if (MonitorFlag(QStringLiteral("PREF"), QStringLiteral("BEEP"), QStringLiteral("0")))
            Beep();
    } catch (const basic::RuntimeError &) {
        motionDetectorError();
    }
}

void Master::motionDetectorError() {
    MotionTimer->setEnabled(false);
    // The detector is off, so the button says so: the next click switches it on again.
    OtherToolbar->button(QStringLiteral("motion")).setValue(0);
    showStatus(QStringLiteral("Motion Detector Error"));
}

// Puts a camera frame, or the test card when there is none, into TargetPic, stamps it and writes
// the JPEG. The result tells whether the published file of the last round was written; a failed
// archive copy does not change it. A call made during another one returns true at once, before its
// own picture exists.
bool Master::CaptureAndSaveImage() {
    // A snapshot asked for while one is being taken follows it rather than drawing on the
    // same picture.
    if (capturing_) {
        snapshotWaiting_ = true;
        return true;
    }
    capturing_ = true;
    bool saved = false;
    do {
        // Cleared at the start of the round, so a request that comes in during it brings one more
        // round. Several requests in the same round share that one.
        snapshotWaiting_ = false;
        QImage frame;
        if (captureWindow_ != 0 && msvideo::CapEditCopy(captureWindow_))
            frame = clipboard::frame(clipboard::Target::FrameSlot);
        clipboard::clear(clipboard::Target::FrameSlot);
        TargetPic->setPicture(frame.isNull() ? testCard_ : frame);
        // Read once per round, so the text macros, the stamp and the archive copy's name agree on
        // the time.
        const QDateTime moment = now();
        // CaptureAndUpload looks for the picture in the current folder as well, so the two methods
        // must keep to the same place.
        const QString folder = withSlash(QDir::currentPath());
        const imagestamp::ImageStampOptions options =
            imagestamp::ReadImageStampOptions(MonitorApplication, ProgramTitle(), folder);
        // A stamp that fails does not cost the picture: the save below still runs.
        basic::resumeNext([&] {
            imagestamp::StampPicture(*TargetPic, options,
                                     ExpandTextMacros(options.TextString, moment), moment);
        });
        const QString published = folder + options.FileName;
        saved = imagejpeg::SaveImageAsJpeg(*TargetPic, published, options.Quality);
        if (options.SaveACopy) {
            const QString copy = imagestamp::UniqueArchiveCopyPath(options.ArchiveFolder, moment);
            imagejpeg::SaveImageAsJpeg(*TargetPic, copy, options.Quality);
        }
    } while (snapshotWaiting_);
    capturing_ = false;
    return saved;
}

void Master::setTrayPicture(int picture) {
    trayPicture_ = picture;
    // Picture 2 is the marked one; other values show the plain card.
    TraySetIcon(picture == 2 ? trayPictures_[1] : trayPictures_[0]);
}

void Master::MasterTimer_Timer() {
    // Swaps 1 and 2 at each tick, so the tray icon blinks about once a second while the schedule
    // waits.
    setTrayPicture(trayPicture_ != 1 ? 1 : 2);
    // A failure from the last run stays in place of the countdown until CaptureAndUpload clears it
    // at the start of the next one.
    showStatus(runFailure_.isEmpty()
                   ? QStringLiteral(" Next Update: ") + schedule::UpdateTimeText(updateTime_, 4)
                   : runFailure_);
    // A run under way (an immediate one) keeps the time for the next tick after it.
    if (uploading_ || !schedule::UpdateTimeReached(updateTime_, now())) return;
    // The clock stands still during the run, so events handled inside the upload bring no further
    // ticks. It restarts only if UPDATE/TYPE is not 0 and the timer button is still down, as the
    // user may have released it meanwhile. The next time is then counted from the end of the run.
    MasterTimer->setEnabled(false);
    const QPointer<Master> alive(this);
    CaptureAndUpload();
    if (!alive) return;
    if (MonitorNumber(QStringLiteral("UPDATE"), QStringLiteral("TYPE"), QStringLiteral("1")) != 0 &&
        OtherToolbar->button(QStringLiteral("timer")).down()) {
        updateTime_ = schedule::NextUpdateTime(MonitorApplication, now());
        MasterTimer->setEnabled(true);
    }
}

void Master::FTPRun() {
    enableCommands(false);
    // Reckoned before the immediate run, so a long upload does not push the first scheduled one
    // back. If that time has passed when the run ends, the first tick starts the next run.
    updateTime_ = schedule::NextUpdateTime(MonitorApplication, now());
    const QPointer<Master> alive(this);
    FTPNow();
    if (!alive) return;
    // The button can be released during the run, which calls FTPStop; the clock must then stay
    // off.
    if (OtherToolbar->button(QStringLiteral("timer")).down()) MasterTimer->setEnabled(true);
}

// Does nothing while another run is under way. Otherwise the commands are disabled and the tray
// shows the mark for as long as the run lasts. The window can go away at each point where events
// are handled, so each is followed by a test of alive.
void Master::FTPNow() {
    if (uploading_) return;
    const QPointer<Master> alive(this);
    enableCommands(false);
    QCoreApplication::processEvents();
    if (!alive) return;
    setTrayPicture(2);
    CaptureAndUpload();
    if (!alive) return;
    setTrayPicture(1);
    QCoreApplication::processEvents();
    if (!alive) return;
    enableCommands(true);
}

void Master::FTPStop() {
    enableCommands(true);
    // Stopped before events are handled below, so no tick can start a run in between. Form_Load
    // also calls this method, to set the idle state when the schedule does not start by itself.
    MasterTimer->setEnabled(false);
    showStatus(QStringLiteral("Stopped"));
    setTrayPicture(1);
    const QPointer<Master> alive(this);
    QCoreApplication::processEvents();
    if (!alive) return;
    internet_->FtpDisconnect();
}

// Takes a snapshot in every run and, if FTP/UPLOAD is 1, sends it to each configured server in
// turn. Trouble with one server does not stop the others; runFailure_ keeps the latest failure and
// shows it at the end.
void Master::CaptureAndUpload() {
    if (uploading_) return;
    const QPointer<Master> alive(this);
    uploading_ = true;
    // Must run on each way out that leaves the window alive, or uploading_ would block later runs.
    // A postponed exit is queued to the event loop rather than called, because UnloadAllForms
    // takes down the window whose method is still running.
    const auto finished = [this, &alive] {
        if (!alive) return;
        uploading_ = false;
        if (exitAsked_) QTimer::singleShot(0, [] { UnloadAllForms(); });
    };
    runFailure_.clear();
    // Written before the snapshot and even with uploading off, so it tells when the last run
    // began, not that a picture arrived.
    WriteMonitorSetting(QStringLiteral("LOG"), QStringLiteral("Last Upload"),
                        now().toString(QStringLiteral("MM-dd-yyyy-HH:mm:ss")));
    const bool saved = CaptureAndSaveImage();
    if (!alive) return;
    if (MonitorNumber(QStringLiteral("FTP"), QStringLiteral("UPLOAD"), QStringLiteral("0")) != 1) {
        finished();
        return;
    }
    const QString fileName = ReadMonitorSetting(QStringLiteral("IMAGE"), QStringLiteral("FILENAME"),
                                                QStringLiteral("webcam.jpg"));
    // The file then holds an older picture, which would pass on the servers for the baby now.
    if (!saved)
        runFailure_ = QStringLiteral("Not sent: the new picture could not be written to ") +
                      QDir::current().filePath(fileName);
    // Every server of the run gets the picture as it was when the run began, whatever
    // snapshots motion takes meanwhile.
    QFile published(QDir::current().filePath(fileName));
    const bool readable = published.open(QIODevice::ReadOnly);
    // An empty array alone could not tell a failed open from an empty file, so readable is kept
    // apart. When it is false the loop reports a read error instead of sending an empty picture.
    const QByteArray picture = readable ? published.readAll() : QByteArray();
    published.close();
    const int servers = ftpserverlist::ServerCount(MonitorApplication);
    // Entries are numbered from 1. An exit request is noticed between servers, and a snapshot that
    // was not written skips the loop altogether.
    for (int n = 1; saved && n <= servers && !exitAsked_; ++n) {
        const ftpserverlist::FtpServerEntry entry =
            ftpserverlist::ReadFtpServerEntry(MonitorApplication, n);
        const QString unusable = entry.unusableReason();
        // The reason must be empty before Port and Password are dereferenced below. Skipping here
        // comes before the connection, so there is nothing to disconnect.
        if (!unusable.isEmpty()) {
            runFailure_ = QStringLiteral("Server %1 skipped: %2").arg(n).arg(unusable);
            showStatus(runFailure_);
            continue;
        }
        internet_->FtpConnect(entry.Address, static_cast<std::uint16_t>(*entry.Port), entry.Login,
                              *entry.Password);
        if (!alive) return;
        bool directoryOk = true;
        if (!entry.Directory.isEmpty()) {
            directoryOk = internet_->SetCurrentDirectory(entry.Directory);
            showStatus(directoryOk ? QStringLiteral("Directory changed")
                                   : QStringLiteral("Can't change directory."));
        }
        // A folder that cannot be entered would put the picture where no one looks for it.
        bool sent = false;
        if (directoryOk && internet_->Connected()) {
            if (readable)
                sent = internet_->FtpUploadBytes(picture, fileName);
            else
                showStatus(QStringLiteral("Error: cannot read ") + fileName);
        }
        if (!alive) return;
        // The closing text that follows would cover what went wrong with this server.
        if (!sent) runFailure_ = QStringLiteral("Server %1 not sent: %2").arg(n).arg(statusText());
        // Reached after success and failure alike, so the next server does not start on this one's
        // connection.
        internet_->FtpDisconnect();
        if (!alive) return;
    }
    // A missing setting counts as 1, so the dial-up line is hung up after the sending unless the
    // user has turned that off. With an exit pending this step is left out.
    if (!exitAsked_ &&
        MonitorNumber(QStringLiteral("PREF"), QStringLiteral("AHANGUP"), QStringLiteral("1")) == 1)
        internet_->HangUpDialUp();
    if (alive && !runFailure_.isEmpty()) showStatus(runFailure_);
    finished();
}

// Called by UnloadAllForms while the window is busy. It records the request and cuts short what is
// running; CaptureAndUpload or placeCall sees exitAsked_ when it ends and queues UnloadAllForms
// again.
void Master::ExitWhenIdle() {
    exitAsked_ = true;
    // Hanging up ends the call's waits; the exit follows once the call command has unwound.
    if (calling_ && Remote::loaded()) Remote::instance().Form_Unload();
    MasterTimer->setEnabled(false);
    MotionTimer->setEnabled(false);
    internet_->FtpDisconnect();
}

void Master::motionSwitch(bool on) {
    // Each switching on asks for a new reference, so the scene from before a pause is not what the
    // next frames are measured against.
    if (on) detector_.TakeFreshReference();
    MotionTimer->setEnabled(on);
    if (!MotionTimer->Enabled()) showStatus(QStringLiteral("Motion Detector Disable"));
}

void Master::CaptionToolbar_ButtonClick(ui::ToolbarButton &button) {
    const QString &key = button.Key();
    if (key == QStringLiteral("close")) {
        // The window and this button may be gone when the call returns, so nothing in this branch
        // may use them afterwards.
        UnloadAllForms();
    } else if (key == QStringLiteral("minimize")) {
        // Without a notification area nothing could bring a hidden window back.
        if (!TrayIconShown()) {
            showStatus(QStringLiteral("No notification area: the window stays on the screen."));
            return;
        }
        hide();
        TraySetTip(ProgramTitle() + QStringLiteral(",Minimized - Click to restore window"));
    } else if (key == QStringLiteral("notontop")) {
        // Both buttons are set in either branch, which keeps just one of the pair down, whichever
        // was clicked.
        CaptionToolbar->button(QStringLiteral("ontop")).setValue(0);
        CaptionToolbar->button(QStringLiteral("notontop")).setValue(1);
        win::SetWindowPos(win::handleOf(this), win::HWND_NOTOPMOST, 0, 0, 0, 0, 0x5B);
    } else if (key == QStringLiteral("ontop")) {
        CaptionToolbar->button(QStringLiteral("ontop")).setValue(1);
        CaptionToolbar->button(QStringLiteral("notontop")).setValue(0);
        win::SetWindowPos(win::handleOf(this), win::HWND_TOPMOST, 0, 0, 0, 0, 0x5B);
    }
}

void Master::MasterToolbar_ButtonClick(ui::ToolbarButton &button) {
    // A topmost window could cover the dialogs opened below, so a click on this bar first takes
    // the window off the top, even if the password is then refused.
    CaptionToolbar->button(QStringLiteral("ontop")).setValue(0);
    CaptionToolbar->button(QStringLiteral("notontop")).setValue(1);
    win::SetWindowPos(win::handleOf(this), win::HWND_NOTOPMOST, 0, 0, 0, 0, 0x5B);
    if (!PasswordGate()) return;
    const QString &key = button.Key();
    if (key == QStringLiteral("gallery")) {
        // Made at the first use and kept for later clicks; the pictures are fetched anew at each
        // one.
        if (!gallery_) gallery_ = new Gallery(MonitorApplication);
        gallery_->Get_Pictures();
    } else if (key == QStringLiteral("settings")) {
        settingsdialog::frmAllSettings::instance().exec();
    } else if (key == QStringLiteral("about")) {
        smallwindows::frmAbout::instance().exec();
    } else if (key == QStringLiteral("call")) {
        CallCommand();
    }
}

bool Master::PasswordGate() {
    // Only the value 1 asks for a password; with any other the answer is true at once. Both
    // command bars pass through here, while the caption buttons do not.
    if (MonitorNumber(QStringLiteral("PREF"), QStringLiteral("USEPASS"), QStringLiteral("0")) != 1)
        return true;
    return frmPassword::Ask(MonitorApplication, this);
}

// Shows the link window with the test card, asks for a number, opens the port and dials. An empty
// number hides the window again before the port is touched.
void Master::CallCommand() {
    Remote &remote = Remote::instance();
    // Reopening the port would pull the line from under the call that is up: the window is
    // all a second "call" gets then.
    if (remote.callInProgress()) {
        remote.show();
        return;
    }
    remote.Projector->setPixmap(QPixmap::fromImage(testCard_));
    QCoreApplication::processEvents();
    remote.show();
    const QString number = ui::InputBox(
        QStringLiteral("Call to a remote computer running ") + ProgramTitle() +
            QStringLiteral("...\r\nEnter the phone number:"),
        ProgramTitle(), ReadMonitorSetting(QStringLiteral("MODEM"), QStringLiteral("NUMBER"), {}));
    if (number.isEmpty()) {
        remote.hide();
        return;
    }
    remote.setCloseButtonDropDown(false);
    QCoreApplication::processEvents();
    // Saved before dialling, so the number is offered again next time even if the call fails.
    WriteMonitorSetting(QStringLiteral("MODEM"), QStringLiteral("NUMBER"), number);
    // Comes before the test number is told apart, because that case needs the open port too,
    // although it dials nothing.
    remote.InitializeComm();
    if (number != TestNumber) {
        placeCall(remote, number);
        return;
    }
    // The test number dials nothing: it lets the user start either end of the link by hand.
    remote.setCloseButtonDropDown(true);
    QCoreApplication::processEvents();
}

void Master::placeCall(Remote &remote, const QString &number) {
    const QPointer<Master> alive(this);
    // Tells ExitWhenIdle that there is a call to hang up. MakeCall handles an exit request by
    // unwinding to here, where the exit is queued for when this method has returned.
    calling_ = true;
    remote.MakeCall(number);
    if (!alive) return;
    calling_ = false;
    if (exitAsked_) QTimer::singleShot(0, [] { UnloadAllForms(); });
}

// A two-state button has already changed when its click arrives, so button.down() is the state the
// user asks for: down starts the schedule or the detector, up stops it.
void Master::OtherToolbar_ButtonClick(ui::ToolbarButton &button) {
    if (!PasswordGate()) {
        // A refused password leaves nothing switched: a two-state button goes back.
        if (button.Style() == ui::ButtonStyle::Check) button.setValue(button.down() ? 0 : 1);
        return;
    }
    const QString &key = button.Key();
    if (key == QStringLiteral("timer")) {
        if (button.down())
            FTPRun();
        else
            FTPStop();
    } else if (key == QStringLiteral("now")) {
        FTPNow();
    } else if (key == QStringLiteral("motion")) {
        motionSwitch(button.down());
    } else if (key == QStringLiteral("ftp")) {
        // Sends nothing itself: CaptureAndUpload reads this setting afresh in each run.
        WriteMonitorSetting(QStringLiteral("FTP"), QStringLiteral("UPLOAD"),
                            button.down() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

void Master::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) windowsapi::DragForm(this);
}

// Lets the user drag the frameless window by the panel and the title, which receive the mouse
// press instead of the window. The event type is tested before the cast, since only then is it a
// QMouseEvent.
bool Master::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == MasterControls || watched == CaptionPicture) &&
        event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        windowsapi::DragForm(this);
    return QWidget::eventFilter(watched, event);
}

void Master::closeEvent(QCloseEvent *event) {
    // The flag is set before the call because Form_QueryUnload handles events, and a second close
    // arriving there must not run it again.
    if (!queryUnloadDone_) {
        queryUnloadDone_ = true;
        Form_QueryUnload();
    }
    forgetDefaultInstance();
    event->accept();
}

// Stops both timers first, so the events handled further down cannot start a new snapshot or
// upload. The place is stored in twips for restorePlace: at 15 to the pixel, a width of 339 pixels
// is saved as 5085.
void Master::Form_QueryUnload() {
    MotionTimer->setEnabled(false);
    MasterTimer->setEnabled(false);
    basic::resumeNext([this] {
        if (captureWindow_ != 0) msvideo::CapDriverDisconnect(captureWindow_);
        captureWindow_ = 0;
    });
    const auto twips = [](int pixels) {
        return programsettings::SignedNumberText(basic::pixelsToTwips(pixels));
    };
    WriteMonitorSetting(QStringLiteral("LOAD"), QStringLiteral("HEIGHT"), twips(height()));
    WriteMonitorSetting(QStringLiteral("LOAD"), QStringLiteral("WIDTH"), twips(width()));
    WriteMonitorSetting(QStringLiteral("LOAD"), QStringLiteral("TOP"), twips(y()));
    WriteMonitorSetting(QStringLiteral("LOAD"), QStringLiteral("LEFT"), twips(x()));
    WriteMonitorSetting(QStringLiteral("LOAD"), QStringLiteral("OVERLAY"),
                        UseOverlay ? QStringLiteral("YES") : QStringLiteral("NO"));
    basic::resumeNext([] { TrayRemoveIcon(); });
    QCoreApplication::processEvents();
    internet_->FtpDisconnect();
}

} // namespace monitor
