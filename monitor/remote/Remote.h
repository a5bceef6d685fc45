// The baby monitor's modem link window: its serial port to a Hayes modem, the answering of
// incoming calls after a set number of rings, dialling, and both ends of the link between two
// monitors. The answering side is the protocol's server session (monitor/link), fed from the
// port's events so it never holds the user-interface thread; the calling side's readers poll
// the port and let events run, as a user's request waits for its answer. Hiding the window or
// closing its port ends every wait: that is how a call ends.
//
// The window is loaded hidden with the main window and keeps its port open for the whole run.
// A port whose modem went away stays closed; while answering is on, the window says so and
// opens it again once the modem is back. What it needs of the program comes through
// RemoteHost.
#pragma once

#include "monitor/link/CarrierWatch.h"
#include "monitor/link/RemoteClientReader.h"
#include "monitor/link/RemoteLinkProtocol.h"
#include "monitor/link/RemoteServerSession.h"
#include "monitor/remote/RemoteHost.h"
#include "platform/picturebox/PictureBox.h"
#include "platform/serial/CommControl.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DefaultInstance.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Label.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Toolbar.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace monitor {

class Remote : public QWidget, public ui::DefaultInstance<Remote> {
    Q_OBJECT
public:
    // The default instance takes the host set last with setDefaultHost.
    Remote();
    explicit Remote(RemoteHost host);
    ~Remote() override;
    static void setDefaultHost(RemoteHost host);

    void Form_Load();

    serial::CommControl *Modem;
    ui::ImageList ImageBank12x10;
    ui::Toolbar *CaptionToolbar;
    PictureBox *CaptionPicture;
    QWidget *MasterControls;
    ui::ComboBox *ImageIndex;
    QLabel *Projector;
    ui::Label *ModemStatus;
    QProgressBar *FileTransfer;
    ui::Timer *RingTimer;
    ui::Timer *TxRxTimer;

    bool AutoAnswer = false;
    double RingsToAnswer = 0;
    std::int16_t RingCount = 0;
    QString ArchiveFolder;

    void InitializeComm();
    void ResetModem();
    void MakeCall(const QString &PhoneNumber);
    void PhoneDialog(const QString &role);
    // Starts answering a connected caller; the session then runs on the port's events until
    // the call ends, which resets the modem.
    void ServerEngine();
    void ClientReceiveFile(const QString &Filename);
    QByteArray WaitString();
    bool WaitCommand();
    bool WaitSENDBLOCK();
    // The bytes of one block, or nothing when they stopped coming or the line went.
    QByteArray WaitBLOCK(int count);
    void ClientEngine();
    bool ClientGetPassword();
    void ClientGetVersion();
    void ClientGetDir();

    // A call is being dialled, answered or is up: nothing may start another one.
    bool callInProgress() const { return call_ != Call::Idle; }
    bool serverRunning() const { return session_ != nullptr; }
    // The "close" button offers its "Client" and "Server" entries only in the drop-down style.
    void setCloseButtonDropDown(bool dropDown);

    void Modem_OnComm();
    void Modem_PortLost();
    void CaptionToolbar_ButtonClick(ui::ToolbarButton &button);
    void CaptionToolbar_ButtonMenuClick(ui::ButtonMenu &entry);
    void ImageIndex_Click();
    void RingTimer_Timer();
    void Form_Unload();

    static constexpr auto ClientSilenceLimit = std::chrono::seconds(40);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Call { Idle, Dialling, Answering, Connected };
    enum class Silence { Unlimited, EndsCall };
    class Busy;
    class LineWait;

    void buildControls();
    void buildImages();
    void Form_Activate();
    void Form_Resize();
    void printCaption(const QString &text);
    void setStatus(const QString &text);
    void showPicture(const QImage &picture);
    bool lineUp() const;
    void answerRing();
    void ringCounted();

    remotelink::ServerServices serverServices();
    void serverArrived();
    void serverPoll();
    void endServer();
    void showOutgoing(const remotelink::ArchiveFile &file);
    QByteArray versionText() const;

    bool fetchFile(const remotelink::TransferPlan &plan);
    QString readSetting(const QString &section, const QString &key, const QString &fallback) const;
    void endCallIfPortLost();
    void endCallDisconnected();
    // The far side's hang-up, as the modem writes it into the line the calling side reads.
    bool carrierLostAt(char byte);
    bool clientIdle() const;
    void noticeHangUpWhileIdle();
    bool modemGone() const;
    void watchForModemReturn();
    void retryLostPort();
    // A MODEM key as a number, read with the default the program runs with.
    double modemNumber(std::string_view key) const;
    double settingNumber(const QString &section, const QString &key, const QString &fallback) const;

    RemoteHost host_;
    Call call_ = Call::Idle;
    bool closeDropDown_ = false;
    std::unique_ptr<remotelink::RemoteServerSession> session_;
    bool feeding_ = false;
    bool sessionCancelled_ = false;
    bool skipLineFeed_ = false;
    bool initializePending_ = false;
    bool requestRunning_ = false;
    QTimer serverTimer_;
    QTimer portRetry_;
    remotelink::CarrierWatch carrier_;
    QTimer waitWake_;
    int waitDepth_ = 0;
    int busyDepth_ = 0;
    bool deleteWhenIdle_ = false;
    QString passwordTyped_;
};

} // namespace monitor
