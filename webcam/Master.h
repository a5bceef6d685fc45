// The webcam's main window: a frameless window with a caption strip of its own (title, the
// on-top switch, minimize, close), dragged by its surface and resized from its corner grip,
// its controls laid out in twips on every resize. It hosts the capture engine Mira, the FTP
// transfer control FTPEngine, the web server www and the update control Autoupdate, the
// hidden work picture TargetPic the published image is stamped on, the two command toolbars,
// the status bar and the three timers: the half-second schedule clock MasterTimer, the
// minute tick PublishTimer of the live-directory announcement and the 4-second status reset.
// It loads the webcam's state from its settings, starts or stops the publication schedule,
// publishes (capture, stamp, save, upload) and answers live-image requests; closing it saves
// the window's place and lets the devices and connections go.
// Its icon in the notification area shows it again and pops the tray menu; where the desktop
// has no notification area the window stays in the taskbar and "minimize" minimises it. The
// toolbar opens the gallery, the settings dialog (through MasterSettingsHost) and the about
// box, each command behind the password prompt when the webcam is protected.
#pragma once

#include "common/gallery/Gallery.h"
#include "common/jpeg/JpegWriter.h"
#include "common/schedule/UpdateTime.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Toolbar.h"
#include "webcam/CaptureEngine.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class FTPTransfer;

class SystemTray;
class QTimer;
class PictureBox;
class Update;

namespace webserver {
class WebServer;
}

namespace webcam {

class LiveImage;
class MasterSettingsHost;

class Master : public QMainWindow, public ui::DefaultInstance<Master> {
    Q_OBJECT
public:
    Master();
    ~Master() override;

    void Form_Load();
    // The layout of every resize: the smallest size, then the caption strip and the panel.
    void Form_Resize();

    // "  Velstro Webcam 3.50": the title the caption strip shows.
    static QString WindowTitleText();
    // Whether the window stays above the others (the caption strip's on-top switch).
    bool topMost() const;

    // The publication schedule: start it, publish once now, stop it.
    void FTPRun();
    void FTPNow();
    void FTPStop();
    // One publication: capture, stamp and save, then upload when uploading is on. False when
    // another one is under way.
    bool CaptureAndUpload(JpegFailureReport report);
    // The frame from the engine, stamped, written as the published image (and its archive
    // copy); false when there was no frame or another capture is under way.
    bool CaptureAndSaveImage(JpegFailureReport report);
    // The failure that still stands (shown in the status panel and the tray tip): that of a
    // scheduled step, else the web server's failure to listen; empty when none does.
    QString StandingFailure() const;
    // The user has seen the failures of the scheduled steps: they no longer hold the status
    // panel. A failure to listen stands until the server listens or is switched off.
    void AcknowledgeFailures();
    // The tick of PublishTimer, also run once at load.
    void PublishTimer_Timer();
    void MasterTimer_Timer();

    // The clock the schedule, the stamps and the archive names read.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    QDateTime now() const { return clock_(); }
    schedule::UpdateTime NextUpdate() const { return updateTime_; }
    bool scheduleRunning() const { return scheduleRunning_; }
    std::int32_t announcementTicks() const { return announcementTicks_; }

    // The DeviceKey of the device connected at this moment; empty while none is.
    QString DeviceConnectedNow() const { return deviceConnectedNow_; }
    void ConnectDevice(const QString &system, const QString &id);
    void DisconnectDevice();
    // The engine's current frame, handed over in process; null when there is none.
    QImage CurrentFrame();
    Gallery *OpenGallery() const { return gallery_; }
    // The maker's site the "web" item opens.
    static const QString MakerWebSite;

    void showStatus(const QString &text);
    QString statusText() const;
    // The web server's folder, made when it is missing.
    void setWebRoot(const QString &folder);

    // On a first run the web server listens only once the user has confirmed the first
    // settings; until then the dialog switches and sets this in its place.
    struct HeldWebServer {
        bool online;
        int port;
    };
    HeldWebServer *heldWebServer() { return heldWebServer_ ? &*heldWebServer_ : nullptr; }
    enum class FirstRunOutcome { Confirmed, Cancelled };
    void FirstRunEnded(FirstRunOutcome outcome);
    // The web server has been switched or given a port, meant to listen or to stay off: a
    // failure to listen no longer stands once it listens or is off by choice, and an
    // announcement that waited for a listening server goes out.
    enum class WebServerIntent { Listen, StayOffline };
    void WebServerSwitched(WebServerIntent intent);
    // Listening, or meant to and failing until the user switches it off.
    bool WebServerMeantToListen() const;

    ui::ImageList Bank16x16;
    ui::ImageList IconBank;
    ui::Toolbar *CaptionToolbar;
    PictureBox *CaptionPicture;
    QWidget *MasterControls;
    CaptureEngine *Mira;
    FTPTransfer *FTPEngine;
    webserver::WebServer *www;
    Update *Autoupdate;
    PictureBox *TargetPic;
    ui::Toolbar *MasterToolbar;
    ui::Toolbar *OtherToolbar;
    ui::StatusBar *MasterStatusBar;
    ::SystemTray *SystemTray;
    ui::Timer *MasterTimer;
    ui::Timer *PublishTimer;
    ui::Timer *Status;
    // The DeviceKey of the last device the engine connected.
    QString ConnectedDevice;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCaptionStrip();
    void buildToolbars();
    void placeCaptionPicture();
    void drawTitle();
    void CaptionToolbar_ButtonClick(ui::ToolbarButton &button);
    void showClock();
    void wireControls();
    void restoreGeometry();
    void startWebServer();
    void holdWebServer();
    // The failure to listen no longer stands when the server listens or is meant to be off.
    void noteWebServerState(WebServerIntent intent);
    // "Webserver" pressed while the server listens, up once it is off by choice.
    void showStreamSwitch(WebServerIntent intent);
    // The announcement, when its tick has come and a listening server can be named.
    void announceIfDue();
    void Form_QueryUnload();

    void MasterToolbar_ButtonClick(ui::ToolbarButton &button);
    void MasterToolbar_ButtonMenuClick(ui::ButtonMenu &item);
    void OtherToolbar_ButtonClick(ui::ToolbarButton &button);
    bool PasswordGate();
    // The gate in front of a toolbar click: a refused one puts a two-state button back.
    bool PasswordGate(ui::ToolbarButton &button);
    void StreamCommand(ui::ToolbarButton &stream);
    void MotionCommand(bool on);
    void Mira_DeviceConnected(const QString &Key);
    void Mira_MotionDetected();
    void SystemTray_MouseDown(std::int16_t Button);
    void Minimize();
    void www_Execute(std::int16_t RemoteSocket, const QString &Parameter);
    void www_ListenFailed(int number, const QString &description);
    void Status_Timer();
    void enableCommands(bool enabled);
    bool fixedTimeAlreadyPast() const;
    // The capture is free again; a "Now" that came during it is taken up.
    void endCapture();
    enum class PublicationStep { Picture, ArchiveCopy, Upload, Count };
    // failure: the step's status text when it failed, empty when it worked.
    void noteStep(PublicationStep step, const QString &failure);
    void showStandingFailure();
    // How much taller than one line the status bar is while a long text wraps in its panel.
    int statusGrowthPixels() const;
    // Lays the window out again when that has changed since the last layout.
    void followStatusGrowth();

    std::function<QDateTime()> clock_;
    schedule::UpdateTime updateTime_;
    bool scheduleRunning_ = false;
    bool fixedTimePast_ = false;
    bool publishing_ = false;
    bool capturing_ = false;
    bool nowAwaitsSaving_ = false; // a "Now" came while a motion's picture was being saved
    bool announcing_ = false;
    bool webPortRefused_ = false;
    bool queryUnloadDone_ = false;
    std::int32_t announcementTicks_ = 0;
    LiveImage *liveImage_;
    QWidget *surface_;
    QWidget *captionSpace_;
    QTimer *clockPanels_;
    std::unique_ptr<MasterSettingsHost> settingsHost_;
    QPointer<Gallery> gallery_;
    std::optional<HeldWebServer> heldWebServer_;
    std::array<QString, static_cast<std::size_t>(PublicationStep::Count)> standingFailures_;
    QString listenFailure_; // the web server's, while it is meant to listen and does not
    QString deviceConnectedNow_;
    bool layingOut_ = false;
    int laidOutStatusGrowthPx_ = 0;
};

} // namespace webcam
