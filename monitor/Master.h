// The baby monitor's main window: a window without a title bar that draws its own caption
// strip, the two command toolbars around the live picture of one capture driver (a capture
// window inside VideoWindow, over the test card Mira), the status line MasterStatus, the
// motion detector's 300 ms timer and the schedule's half-second clock. It connects the stored
// driver at load, takes stamped snapshots on motion and for uploads, runs the upload schedule
// with its own FTP client (Internet) and keeps its place and display mode when it closes.
// "call" shows the modem link window and dials another monitor through it.
#pragma once

#include "common/schedule/UpdateTime.h"
#include "monitor/MotionDetector.h"
#include "platform/capture/CaptureRecords.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/Label.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Toolbar.h"
#include "platform/win/Window.h"

#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class Gallery;
class PictureBox;

namespace monitor {

class Internet;
class Remote;

class Master : public QWidget, public ui::DefaultInstance<Master> {
    Q_OBJECT
public:
    // Typed at "call", this number dials nothing and offers both ends of the link by hand.
    static inline const QString TestNumber = QStringLiteral("40617739250448162937");

    Master();
    ~Master() override;

    void Form_Load();
    // False when the load gave up (no Internet handle) and the window unloaded itself.
    bool LoadCompleted() const { return loadCompleted_; }

    void Init_Video(std::int32_t &driverIndex);
    // The settings dialog's "disconnect": the driver goes and the test card shows.
    void DisconnectDriver();
    void Resize_Video();
    void MotionTimer_Timer();
    void MasterTimer_Timer();

    // False when the published picture could not be written: the file holds an older one.
    bool CaptureAndSaveImage();
    void CaptureAndUpload();
    void FTPRun();
    void FTPNow();
    void FTPStop();

    // The clock the schedule, the stamps and the log read.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    QDateTime now() const { return clock_(); }
    schedule::UpdateTime NextUpdate() const { return updateTime_; }

    // An upload or a snapshot is under way; an exit asked for meanwhile waits for it to unwind.
    bool Busy() const { return uploading_ || capturing_ || calling_; }
    void ExitWhenIdle();

    void showStatus(const QString &text);
    QString statusText() const { return MasterStatus->text(); }

    win::HWND CaptureWindow() const { return captureWindow_; }
    const capture::CAPDRIVERCAPS &DriverCaps() const { return driverCaps_; }
    // The tray picture the schedule put last: 0 none yet, 1 the first, 2 the second.
    int TrayPicture() const { return trayPicture_; }
    const QImage &TestCard() const { return testCard_; }
    Internet &FtpClient() { return *internet_; }
    // Sounds the motion beep; tests count it.
    std::function<void()> Beep;

    ui::Toolbar *CaptionToolbar;
    QLabel *CaptionPicture;
    QWidget *MasterControls;
    ui::Toolbar *MasterToolbar;
    ui::Toolbar *OtherToolbar;
    QWidget *VideoWindow;
    QLabel *Mira;
    PictureBox *TargetPic;
    ui::Label *MasterStatus;
    ui::Timer *MotionTimer;
    ui::Timer *MasterTimer;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCaptionStrip();
    void buildToolbars();
    void wireControls();
    void Form_Resize();
    void Form_QueryUnload();
    void restorePlace();
    void CaptionToolbar_ButtonClick(ui::ToolbarButton &button);
    void MasterToolbar_ButtonClick(ui::ToolbarButton &button);
    void OtherToolbar_ButtonClick(ui::ToolbarButton &button);
    void setTrayPicture(int picture);
    void showDriverDialogs();
    bool PasswordGate();
    void CallCommand();
    void placeCall(Remote &remote, const QString &number);
    void enableCommands(bool enabled);
    void motionSwitch(bool on);
    void motionDetectorError();

    std::function<QDateTime()> clock_;
    std::unique_ptr<Internet> internet_;
    MotionDetector detector_;
    capture::CAPDRIVERCAPS driverCaps_{};
    win::HWND captureWindow_ = 0;
    QImage testCard_;
    // A call placed by "call" runs inside its click: the window must outlive it.
    bool calling_ = false;
    std::array<QPixmap, 2> trayPictures_;
    QPointer<Gallery> gallery_;
    schedule::UpdateTime updateTime_;
    int trayPicture_ = 0;
    bool loadCompleted_ = false;
    bool uploading_ = false;
    // What went wrong in the last upload run: it stays in the status line, in place of the next
    // time, until a run gets through to every server.
    QString runFailure_;
    bool capturing_ = false;
    bool snapshotWaiting_ = false;
    bool exitAsked_ = false;
    bool queryUnloadDone_ = false;
};

} // namespace monitor
