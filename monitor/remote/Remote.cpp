#include "monitor/remote/Remote.h"

#include "common/programsettings/ProgramSettings.h"
#include "common/windowsapi/WindowsAPI.h"
#include "monitor/link/RemoteArchive.h"
#include "monitor/link/RemoteClientReader.h"
#include "monitor/remote/ModemDefaults.h"
#include "platform/basic/DateTimeText.h"
#include "platform/basic/Numeric.h"
#include "platform/basic/RuntimeError.h"
#include "platform/basic/Twips.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QImageReader>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <utility>

namespace monitor {

using remotelink::clientLine;
using remotelink::fromLineText;
using remotelink::toLineText;

namespace {

constexpr int RingPauseMs = 10000;
constexpr int LineTimerMs = 1000;
// How often an answering call looks at its silence limit and its line.
constexpr int ServerPollMs = 250;
// How often an answering station tries the port of a modem that went away.
constexpr int PortRetryMs = 3000;
// The longest a wait of the calling side sleeps when nothing has arrived.
constexpr int WaitWakeMs = 20;
constexpr qsizetype LongestResultLine = 4096;
// A received picture is decoded only up to this many pixels.
constexpr qint64 LargestPicturePixels = 40'000'000;

const QString ReceivedFile = QStringLiteral("temp.jpg");
const QString SnapshotEntry = QStringLiteral("Take a Instant SnapShot");

RemoteHost &defaultHostSlot() {
    static RemoteHost host;
    return host;
}

// Numbers of the line settings text: plain digits, and 0 as nothing.
QString plainNumber(double value) {
    return value == 0 ? QString() : basic::numberText(value);
}

QString lineSettingsText(double speed, double parity, double dataBits, double stopBits) {
    static const double rates[] = {4800, 9600, 19200, 38400, 57600, 115200};
    const bool indexed = speed >= 0 && speed <= 5 && speed == double(int(speed));
    QString text = plainNumber(indexed ? rates[int(speed)] : speed);
    if (parity == 0) text += QStringLiteral(",n");
    if (parity == 1) text += QStringLiteral(",o");
    if (parity == 2) text += QStringLiteral(",e");
    text += QLatin1Char(',') + plainNumber(dataBits == 0 ? 7 : 8);
    text += QLatin1Char(',') + plainNumber(stopBits + 1);
    return text;
}

QIcon lamp(QColor colour) {
    QPixmap picture(12, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(160));
    painter.drawEllipse(QRectF(2, 1, 8, 8));
    return QIcon(picture);
}

QIcon closeCross() {
    QPixmap picture(12, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(3, 1, 9, 8);
    painter.drawLine(9, 1, 3, 8);
    return QIcon(picture);
}

// A picture from the line is decoded only when its size is sane.
QImage decodeLimited(QImageReader &reader) {
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > LargestPicturePixels)
        return QImage();
    return reader.read();
}

QImage pictureOf(const QString &path) {
    QImageReader reader(path);
    return decodeLimited(reader);
}

QImage pictureOf(const remotelink::ArchiveFile &file) {
    if (file.size() > remotelink::LargestFile) return QImage();
    QByteArray bytes;
    for (qint64 block = 1; block <= file.blocks(); ++block)
        bytes += file.block(block);
    bytes.truncate(file.size());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    return decodeLimited(reader);
}

// The password box hides what is typed; scripted answers come through the dialog seam.
QString askPassword(const QString &prompt, const QString &title, const QString &startText) {
    if (auto answer = ui::DialogSeam::ask(ui::DialogKind::InputBox, title, prompt))
        return answer->cancelled ? QString() : answer->value.toString();
    bool accepted = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                               QLineEdit::Password, startText, &accepted);
    return accepted ? text : QString();
}

void letEventsRun() {
    QCoreApplication::processEvents();
}

} // namespace

// Held by every way into the window from outside (port events, the user's choices, the main
// window's call): the window is not deleted before the last of them has returned, since
// each lets events run and an unload may come among them.
class Remote::Busy {
public:
    explicit Busy(Remote &remote)
        : remote_(remote) {
        ++remote_.busyDepth_;
    }
    ~Busy() {
        if (--remote_.busyDepth_ == 0 && remote_.deleteWhenIdle_) remote_.deleteLater();
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    Remote &remote_;
};

// One wait on the line: each poll stops once the port is closed or the window hidden, lets
// events run, and reads one byte. A wait of the calling side also ends the call when the modem
// says the far side has hung up, or when nothing has arrived for ClientSilenceLimit.
class Remote::LineWait {
public:
    LineWait(Remote &remote, Silence silence)
        : remote_(remote)
        , silence_(silence)
        , lastByte_(remote.host_.steadyNow()) {
        if (remote_.waitDepth_++ == 0) remote_.waitWake_.start(WaitWakeMs);
    }
    ~LineWait() {
        if (--remote_.waitDepth_ == 0) remote_.waitWake_.stop();
    }
    LineWait(const LineWait &) = delete;
    LineWait &operator=(const LineWait &) = delete;

    // False once the wait is over.
    bool poll() {
        if (!remote_.lineUp()) return false;
        const bool nothingWaiting = remote_.Modem->InBufferCount() == 0;
        QCoreApplication::processEvents(idle_ && nothingWaiting ? QEventLoop::WaitForMoreEvents
                                                                : QEventLoop::AllEvents);
        if (!remote_.lineUp()) return false;
        const QByteArray taken = remote_.Modem->Input();
        const auto now = remote_.host_.steadyNow();
        got_ = !taken.isEmpty();
        idle_ = !got_;
        if (got_) {
            byte_ = taken.at(0);
            lastByte_ = now;
            if (!remote_.carrierLostAt(byte_)) return true;
            remote_.endCallDisconnected();
            return false;
        }
        if (silence_ == Silence::EndsCall && now - lastByte_ > ClientSilenceLimit) {
            remote_.endCallDisconnected();
            return false;
        }
        return true;
    }
    bool got() const { return got_; }
    char byte() const { return byte_; }
    // Time the user spends in a box is no silence of the line.
    void restartSilence() { lastByte_ = remote_.host_.steadyNow(); }

private:
    Remote &remote_;
    Silence silence_;
    remotelink::SteadyClock::time_point lastByte_;
    bool got_ = false;
    bool idle_ = false;
    char byte_ = 0;
};

void Remote::setDefaultHost(RemoteHost host) {
    defaultHostSlot() = std::move(host);
}

Remote::Remote()
    : Remote(defaultHostSlot()) {}

Remote::Remote(RemoteHost host)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , host_(std::move(host)) {
    buildImages();
    buildControls();
    connect(&serverTimer_, &QTimer::timeout, this, &Remote::serverPoll);
    resize(320, 300);
}

Remote::~Remote() {
    Modem->setPortOpen(false);
}

void Remote::buildImages() {
    ImageBank12x10.add(QStringLiteral("close"), closeCross());
    ImageBank12x10.add(QStringLiteral("sendoff"), lamp(QColor(0, 90, 0)));
    ImageBank12x10.add(QStringLiteral("sendon"), lamp(QColor(0, 230, 0)));
    ImageBank12x10.add(QStringLiteral("receiveoff"), lamp(QColor(90, 0, 0)));
    ImageBank12x10.add(QStringLiteral("receiveon"), lamp(QColor(240, 0, 0)));
}

void Remote::buildControls() {
    Modem = new serial::CommControl(this);
    Modem->InputLen = 1;
    connect(Modem, &serial::CommControl::OnComm, this, &Remote::Modem_OnComm);
    connect(Modem, &serial::CommControl::PortLost, this, &Remote::Modem_PortLost);
    connect(&portRetry_, &QTimer::timeout, this, &Remote::retryLostPort);

    CaptionToolbar = new ui::Toolbar(this);
    CaptionToolbar->setImageList(&ImageBank12x10);
    CaptionToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    CaptionPicture = new PictureBox;
    CaptionPicture->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
    CaptionPicture->installEventFilter(this);
    CaptionToolbar->addPlaceholder(QStringLiteral("space"), CaptionPicture);
    CaptionToolbar->addButton(QStringLiteral("tx"), {}, ui::ButtonStyle::Default,
                              QStringLiteral("sendoff"));
    CaptionToolbar->addButton(QStringLiteral("rx"), {}, ui::ButtonStyle::Default,
                              QStringLiteral("receiveoff"));
    ui::ToolbarButton &close = CaptionToolbar->addButton(
        QStringLiteral("close"), {}, ui::ButtonStyle::Default, QStringLiteral("close"));
    close.setToolTipText(QStringLiteral("Close"));
    close.addMenu(QStringLiteral("Client"), QStringLiteral("client"));
    close.addMenu(QStringLiteral("Server"), QStringLiteral("server"));
    CaptionToolbar->ButtonClick = [this](ui::ToolbarButton &b) { CaptionToolbar_ButtonClick(b); };
    CaptionToolbar->ButtonMenuClick = [this](ui::ButtonMenu &m) {
        CaptionToolbar_ButtonMenuClick(m);
    };
    setCloseButtonDropDown(false);

    MasterControls = new QWidget(this);
    ImageIndex = new ui::ComboBox(MasterControls);
    ImageIndex->Click = [this] { ImageIndex_Click(); };
    Projector = new QLabel(MasterControls);
    Projector->setScaledContents(true);
    Projector->installEventFilter(this);
    ModemStatus = new ui::Label(QString(), this);
    FileTransfer = new QProgressBar(this);
    FileTransfer->setTextVisible(false);
    FileTransfer->hide();

    RingTimer = new ui::Timer(this, RingPauseMs, false);
    RingTimer->Tick = [this] { RingTimer_Timer(); };
    // The line timer only marks the port as in use; it has no work of its own.
    TxRxTimer = new ui::Timer(this, LineTimerMs, false);
}

void Remote::setCloseButtonDropDown(bool dropDown) {
    closeDropDown_ = dropDown;
    ui::ToolbarButton &close = CaptionToolbar->button(QStringLiteral("close"));
    for (int i = 1; i <= close.menuCount(); ++i) {
        close.ButtonMenus(i).setVisible(dropDown);
        close.ButtonMenus(i).setEnabled(dropDown);
    }
    if (auto *shown = qobject_cast<QToolButton *>(close.widget()))
        shown->setPopupMode(dropDown ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void Remote::Form_Load() {
    ImageIndex->Clear();
    if (host_.testCard) showPicture(host_.testCard());
    InitializeComm();
}

QString Remote::readSetting(const QString &section, const QString &key,
                            const QString &fallback) const {
    return programsettings::ReadSetting(host_.application, section, key, fallback);
}

double Remote::settingNumber(const QString &section, const QString &key,
                             const QString &fallback) const {
    return programsettings::LeadingNumber(readSetting(section, key, fallback));
}

double Remote::modemNumber(std::string_view key) const {
    return settingNumber(QStringLiteral("MODEM"),
                         QString::fromLatin1(key.data(), qsizetype(key.size())),
                         modemUseDefault(key));
}

void Remote::InitializeComm() {
    // Reopening the port would hang up the call: the new settings wait for its end.
    if (callInProgress()) {
        initializePending_ = true;
        return;
    }
    FileTransfer->hide();
    AutoAnswer = modemNumber("AUTOANSWER") == 1;
    RingsToAnswer = modemNumber("RINGS");
    Modem->setPortOpen(false);
    basic::resumeNext([&] { Modem->setCommPort(basic::toInt32(modemNumber("COM")) + 1); });
    Modem->setSettings(lineSettingsText(modemNumber("SPEED"), modemNumber("PARITY"),
                                        modemNumber("DATABITS"), modemNumber("STOPBITS")));
    Modem->setPortOpen(true);
    Modem->setPortOpen(false);
    Modem->setPortOpen(true);
    TxRxTimer->setEnabled(true);
    RingCount = 0;
    setStatus(QString());
    watchForModemReturn();
}

void Remote::setStatus(const QString &text) {
    ModemStatus->setCaption(text);
}

void Remote::showPicture(const QImage &picture) {
    if (!picture.isNull()) Projector->setPixmap(QPixmap::fromImage(picture));
}

bool Remote::lineUp() const {
    return Modem->PortOpen() && isVisible();
}

void Remote::printCaption(const QString &text) {
    CaptionPicture->Cls();
    CaptionPicture->CurrentX = 5;
    CaptionPicture->CurrentY = 0;
    CaptionPicture->Print(QStringLiteral("  ") + text);
    CaptionPicture->setAutoRedraw(true);
}

void Remote::Modem_OnComm() {
    Busy busy(*this);
    switch (Modem->CommEvent()) {
    case serial::comEvSend:
        CaptionToolbar->button(QStringLiteral("tx")).setImage(QStringLiteral("sendon"));
        CaptionToolbar->button(QStringLiteral("rx")).setImage(QStringLiteral("receiveoff"));
        letEventsRun();
        break;
    case serial::comEvReceive:
        CaptionToolbar->button(QStringLiteral("tx")).setImage(QStringLiteral("sendoff"));
        CaptionToolbar->button(QStringLiteral("rx")).setImage(QStringLiteral("receiveon"));
        letEventsRun();
        serverArrived();
        noticeHangUpWhileIdle();
        break;
    case serial::comEvRing:
        // One call at a time: a ring during a call starts nothing.
        if (AutoAnswer && !callInProgress()) ringCounted();
        break;
    default:
        break;
    }
}

void Remote::ringCounted() {
    ++RingCount;
    RingTimer->setEnabled(false);
    RingTimer->setEnabled(true);
    setStatus(QStringLiteral("Incoming Call...  (%1 of %2)")
                  .arg(plainNumber(RingCount), plainNumber(RingsToAnswer)));
    if (RingCount >= RingsToAnswer) answerRing();
}

void Remote::answerRing() {
    call_ = Call::Answering;
    show();
    setStatus(QStringLiteral("Answering..."));
    letEventsRun();
    Modem->Output("ATA\r\n");
    PhoneDialog(QStringLiteral("SERVER"));
}

void Remote::RingTimer_Timer() {
    RingCount = 0;
}

void Remote::ResetModem() {
    if (session_) {
        // The session may be in the middle of a byte: it goes once that byte is done.
        if (feeding_)
            sessionCancelled_ = true;
        else
            session_.reset();
        serverTimer_.stop();
    }
    Modem->setPortOpen(false);
    letEventsRun();
    if (Modem->portLost()) {
        // Its modem went away: by now the device's name may stand for another device (a
        // pseudo-terminal's number goes to the next one made), so the port opens again only
        // for a new call, the settings, or the answering's watch for the modem.
        TxRxTimer->setEnabled(false);
    } else if (!Modem->PortOpen()) {
        Modem->setPortOpen(true);
        TxRxTimer->setEnabled(true);
        letEventsRun();
    } else {
        TxRxTimer->setEnabled(false);
    }
    ImageIndex->Clear();
    hide();
    letEventsRun();
    call_ = Call::Idle;
    carrier_.clear();
    if (initializePending_) {
        initializePending_ = false;
        InitializeComm();
    }
    watchForModemReturn();
}

bool Remote::modemGone() const {
    return Modem->portLost() && !Modem->PortOpen();
}

// While answering is on, a port whose modem went away is tried again every few seconds, and
// the status says why no call is answered meanwhile.
void Remote::watchForModemReturn() {
    if (!AutoAnswer || !modemGone()) {
        portRetry_.stop();
        return;
    }
    setStatus(QStringLiteral("Modem on COM%1 lost: waiting for it.").arg(Modem->CommPort()));
    if (!portRetry_.isActive()) portRetry_.start(PortRetryMs);
}

void Remote::retryLostPort() {
    Busy busy(*this);
    if (callInProgress()) return;
    if (!AutoAnswer || !modemGone() || !Modem->setPortOpen(true)) return watchForModemReturn();
    portRetry_.stop();
    TxRxTimer->setEnabled(true);
    RingCount = 0;
    setStatus(QString());
}

void Remote::Modem_PortLost() {
    if (!callInProgress()) return watchForModemReturn();
    // A wait of the call sees the closed port and ends the call; a call that waits for its
    // user's next request is ended here, once the port's own handler has returned.
    QTimer::singleShot(0, this, [this] {
        Busy busy(*this);
        if (clientIdle()) endCallIfPortLost();
    });
}

void Remote::MakeCall(const QString &PhoneNumber) {
    Busy busy(*this);
    if (callInProgress()) return;
    if (host_.testCard) showPicture(host_.testCard());
    letEventsRun();
    if (!Modem->PortOpen()) {
        InitializeComm();
        Modem->setPortOpen(true);
        letEventsRun();
    }
    if (!Modem->PortOpen()) {
        ui::MsgBox(QStringLiteral("Modem Error, please check your modem configuration.\r\nCOM ") +
                       QString::number(Modem->CommPort()),
                   ui::vbCritical | ui::vbOKOnly, host_.title ? host_.title() : QString());
        setStatus(QStringLiteral("Error Calling ") + PhoneNumber);
        return;
    }
    call_ = Call::Dialling;
    setStatus(QStringLiteral("Calling ") + PhoneNumber + QStringLiteral(" ..."));
    const bool pulse = modemNumber("DIALMODE") == 0;
    Modem->Output(QByteArray("ATD") + (pulse ? "P" : "T") + ' ' +
                  toLineText(PhoneNumber).value_or(PhoneNumber.toLatin1()) + "\r\n");
    PhoneDialog(QStringLiteral("CLIENT"));
    noticeHangUpWhileIdle();
}

void Remote::PhoneDialog(const QString &role) {
    FileTransfer->hide();
    const QString title = host_.title ? host_.title() : QString();
    QByteArray line;
    {
        LineWait wait(*this, Silence::Unlimited);
        while (wait.poll()) {
            if (!wait.got()) continue;
            const char byte = wait.byte();
            if (byte == '\n') {
                line.clear();
                continue;
            }
            if (byte != '\r') {
                if (line.size() < LongestResultLine) line += byte;
                continue;
            }
            const QByteArray upper = line.toUpper();
            if (upper.startsWith("CONNECT")) {
                QApplication::beep();
                call_ = Call::Connected;
                carrier_.clear();
                setStatus(QStringLiteral("Connected ") + fromLineText(line.mid(7).trimmed()));
                if (role.compare(QLatin1String("SERVER"), Qt::CaseInsensitive) == 0)
                    ServerEngine();
                else if (role.compare(QLatin1String("CLIENT"), Qt::CaseInsensitive) == 0)
                    ClientEngine();
                endCallIfPortLost();
                return;
            }
            if (upper.startsWith("NO DIALTONE")) {
                setStatus(QStringLiteral("No Dialtone."));
                ui::MsgBox(QStringLiteral("No Dialtone, check your modem cable."),
                           ui::vbExclamation | ui::vbOKOnly, title);
                ResetModem();
                return;
            }
            if (upper.startsWith("NO CARRIER")) {
                ResetModem();
                setStatus(QStringLiteral("No Carrier"));
                return;
            }
            if (upper.startsWith("BUSY")) {
                ui::MsgBox(QStringLiteral("Phone is Busy..."), ui::vbExclamation, title);
                ResetModem();
                setStatus(QStringLiteral("Phone Busy."));
                return;
            }
        }
    }
    ResetModem();
    setStatus(QStringLiteral("Disconnected."));
}

void Remote::CaptionToolbar_ButtonClick(ui::ToolbarButton &button) {
    Busy busy(*this);
    if (button.Key() != QLatin1String("close")) return;
    Modem->Output(clientLine("BYE"));
    ResetModem();
}

void Remote::CaptionToolbar_ButtonMenuClick(ui::ButtonMenu &entry) {
    Busy busy(*this);
    // The engines run on a line that is already up; never beside another call.
    if (!closeDropDown_ || callInProgress()) return;
    if (entry.Key == QLatin1String("client")) {
        call_ = Call::Connected;
        carrier_.clear();
        ClientEngine();
        noticeHangUpWhileIdle();
    } else if (entry.Key == QLatin1String("server")) {
        ServerEngine();
    }
}

// ---- The answering side ----

QByteArray Remote::versionText() const {
    const QString title = host_.title ? host_.title() : QString();
    const int revision = host_.revision ? host_.revision() : 0;
    return toLineText(title + QStringLiteral(" Build:") + plainNumber(revision))
        .value_or(QByteArray());
}

remotelink::ServerServices Remote::serverServices() {
    remotelink::ServerServices services;
    services.send = [this](const QByteArray &bytes) { Modem->Output(bytes); };
    services.storedPassword = [this] {
        return programsettings::ReadProtectedSetting(host_.application, QStringLiteral("PREF"),
                                                     QStringLiteral("PASSWORD"));
    };
    services.timeText = [] { return toLineText(basic::nowTimeText()).value_or(QByteArray()); };
    services.dateText = [] { return toLineText(basic::todayText()).value_or(QByteArray()); };
    services.versionText = [this] { return versionText(); };
    services.archiveFolder = [this] {
        return host_.archiveFolder ? host_.archiveFolder() : QDir::currentPath();
    };
    services.takeSnapshot = [this] {
        if (host_.captureAndSaveImage) host_.captureAndSaveImage();
        letEventsRun();
    };
    services.transferStarted = [this](const remotelink::ArchiveFile &file) { showOutgoing(file); };
    return services;
}

void Remote::showOutgoing(const remotelink::ArchiveFile &file) {
    showPicture(pictureOf(file));
    setStatus(QStringLiteral("Sending this image..."));
    letEventsRun();
}

void Remote::ServerEngine() {
    if (session_) return;
    printCaption(QStringLiteral("Webcam Server Running..."));
    ImageIndex->setEnabled(false);
    const bool askForPassword = modemNumber("ASKFORPASSWORD") == 1;
    call_ = Call::Connected;
    session_ = std::make_unique<remotelink::RemoteServerSession>(serverServices());
    carrier_.clear();
    // The line feed that ends the modem's CONNECT line belongs to no command.
    skipLineFeed_ = true;
    session_->start(askForPassword, host_.steadyNow());
    serverTimer_.start(ServerPollMs);
    serverArrived();
}

void Remote::serverArrived() {
    if (!session_ || feeding_) return;
    feeding_ = true;
    bool callerGone = false;
    while (session_ && !sessionCancelled_ && lineUp() && !session_->ended()) {
        const QByteArray taken = Modem->Input();
        if (taken.isEmpty()) break;
        const char byte = taken.at(0);
        if (std::exchange(skipLineFeed_, false) && byte == '\n') continue;
        // The modem's word that the caller has hung up is no line of the caller's: taken for one,
        // it would keep a dead call up, and the rings of the caller's next call with it.
        if (carrier_.lostAt(byte)) {
            callerGone = true;
            break;
        }
        const auto before = session_->state();
        session_->received(taken, host_.steadyNow());
        const auto after = session_->state();
        using State = remotelink::RemoteServerSession::State;
        if (byte == '\r' && after == State::Command &&
            (before == State::Command || before == State::Transfer))
            setStatus(QStringLiteral("Stand by"));
    }
    feeding_ = false;
    if (sessionCancelled_) {
        sessionCancelled_ = false;
        session_.reset();
    }
    if (session_ && callerGone) {
        endServer();
        setStatus(QStringLiteral("Disconnected."));
    } else if (session_ && (session_->ended() || !lineUp())) {
        endServer();
    }
}

void Remote::serverPoll() {
    Busy busy(*this);
    if (!session_ || feeding_) return;
    if (!lineUp()) return endServer();
    session_->poll(host_.steadyNow());
    if (session_->ended()) return endServer();
    serverArrived();
}

void Remote::endServer() {
    session_.reset();
    serverTimer_.stop();
    ResetModem();
}

// ---- The calling side ----

QByteArray Remote::WaitString() {
    letEventsRun();
    remotelink::ClientLineReader reader;
    LineWait wait(*this, Silence::EndsCall);
    while (wait.poll())
        if (wait.got())
            if (auto line = reader.lineByte(wait.byte())) return *line;
    return QByteArray();
}

bool Remote::WaitCommand() {
    remotelink::ClientLineReader reader;
    LineWait wait(*this, Silence::EndsCall);
    while (wait.poll())
        if (wait.got() && reader.promptByte(wait.byte(), remotelink::CommandPrompt)) return true;
    return false;
}

bool Remote::WaitSENDBLOCK() {
    remotelink::ClientLineReader reader;
    LineWait wait(*this, Silence::EndsCall);
    while (wait.poll())
        if (wait.got() && reader.promptByte(wait.byte(), remotelink::SendBlock)) return true;
    return false;
}

QByteArray Remote::WaitBLOCK(int count) {
    Modem->InputLen = remotelink::BlockSize;
    Modem->Output(clientLine("YES"));
    letEventsRun();
    remotelink::StallWatch stall;
    QByteArray bytes;
    {
        LineWait wait(*this, Silence::Unlimited);
        while (lineUp()) {
            const qint64 buffered = Modem->InBufferCount();
            if (buffered >= count) {
                bytes = Modem->Input();
                // Every block on the line is whole: the filler after a file's last bytes is
                // still to come, and is no text.
                carrier_.passOver(remotelink::BlockSize - bytes.size());
                break;
            }
            if (stall.stalled(buffered, host_.steadyNow())) {
                if (remotelink::CarrierWatch::endsWithLoss(Modem->peekInput())) {
                    endCallDisconnected();
                    break;
                }
                // Whatever of the block still comes is file bytes too.
                carrier_.passOver(remotelink::BlockSize);
                Modem->Output(clientLine("ABORT"));
                letEventsRun();
                ui::MsgBox(QStringLiteral("Transmission Halted."), ui::vbCritical,
                           host_.title ? host_.title() : QString());
                break;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    Modem->InputLen = 1;
    return bytes;
}

void Remote::ClientEngine() {
    printCaption(QStringLiteral("Remote Webcam"));
    ImageIndex->setEnabled(true);
    if (!ClientGetPassword()) return;
    ClientGetVersion();
    ClientGetDir();
    if (ImageIndex->ListCount() == 0) return; // the call ended meanwhile
    ImageIndex->setListIndex(0);
    if (ImageIndex->ListCount() == 0) return;
    ImageIndex->setListIndex(ImageIndex->ListCount() - 1);
}

bool Remote::ClientGetPassword() {
    QByteArray text;
    LineWait wait(*this, Silence::EndsCall);
    while (wait.poll()) {
        if (!wait.got()) continue;
        const char byte = wait.byte();
        if (byte == '\n' || byte == '\r') {
            text.clear();
            continue;
        }
        if (text.size() < LongestResultLine) text += byte;
        const QByteArray upper = text.toUpper();
        if (upper == remotelink::CommandPrompt) return true;
        if (upper != remotelink::PasswordPrompt) continue;
        const QString typed = askPassword(QStringLiteral("Remote Computer Password:"),
                                          host_.title ? host_.title() : QString(), passwordTyped_);
        if (typed.isEmpty()) {
            ResetModem();
            return false;
        }
        passwordTyped_ = typed;
        Modem->Output(clientLine(toLineText(typed).value_or(typed.toUtf8())));
        text.clear();
        wait.restartSilence();
    }
    return false;
}

void Remote::ClientGetVersion() {
    Modem->Output(clientLine("VER"));
    letEventsRun();
    remotelink::ClientLineReader reader;
    LineWait wait(*this, Silence::EndsCall);
    while (wait.poll()) {
        if (!wait.got()) continue;
        if (auto line = reader.lineByte(wait.byte())) {
            QApplication::beep();
            setStatus(QStringLiteral("Remote: ") + fromLineText(*line));
            return;
        }
    }
}

void Remote::ClientGetDir() {
    setStatus(QStringLiteral("Retrieving Remote Gallery..."));
    ImageIndex->Clear();
    ImageIndex->AddItem(SnapshotEntry);
    ImageIndex->setCurrentIndex(-1);
    Modem->Output(clientLine("DIR"));
    letEventsRun();
    QByteArray text;
    LineWait wait(*this, Silence::EndsCall);
    while (wait.poll()) {
        if (!wait.got()) continue;
        const char byte = wait.byte();
        if (byte == '\n') {
            text.clear();
            continue;
        }
        if (byte != '\r') {
            if (text.size() < LongestResultLine) text += byte;
            continue;
        }
        const QByteArray upper = text.toUpper();
        if (upper.startsWith("INVALID COMMAND!")) {
            Modem->Output(clientLine("DIR"));
            letEventsRun();
        } else if (upper == remotelink::EndOfDir) {
            letEventsRun();
            setStatus(QString::number(ImageIndex->ListCount() - 1) +
                      QStringLiteral(" Images in Archive"));
            return;
        } else if (!text.isEmpty() && text != remotelink::CommandPrompt) {
            ImageIndex->AddItem(fromLineText(text));
        }
        text.clear();
    }
}

void Remote::ImageIndex_Click() {
    Busy busy(*this);
    const int index = ImageIndex->ListIndex();
    if (index < 0 || requestRunning_) return;
    const QString chosen = ImageIndex->List(index);
    requestRunning_ = true;
    // One request at a time: the list waits until this one is over.
    ImageIndex->setEnabled(false);
    if (WaitCommand()) ClientReceiveFile(index == 0 ? QStringLiteral("LIVE") : chosen);
    if (WaitCommand()) ClientGetDir();
    ImageIndex->setEnabled(true);
    requestRunning_ = false;
    endCallIfPortLost();
    noticeHangUpWhileIdle();
}

// A port closed under a call (its device gone, an I/O error) ends the call as a hang-up does;
// the port stays closed.
void Remote::endCallIfPortLost() {
    if (!callInProgress() || !Modem->portLost()) return;
    endCallDisconnected();
}

void Remote::endCallDisconnected() {
    ResetModem();
    setStatus(QStringLiteral("Disconnected."));
}

bool Remote::carrierLostAt(char byte) {
    return call_ == Call::Connected && !session_ && carrier_.lostAt(byte);
}

// A call this side placed is up and nothing reads its line: the user has asked nothing.
bool Remote::clientIdle() const {
    return call_ == Call::Connected && !session_ && waitDepth_ == 0 && !requestRunning_ &&
           Modem->InputLen == 1;
}

// What arrives while the user asks nothing waits unread for the next request; the far side's
// hang-up among it ends the call now, not at that request.
void Remote::noticeHangUpWhileIdle() {
    if (!clientIdle()) return;
    const QByteArray unread = Modem->peekInput();
    // Taking in what the port holds runs this once more, which may have ended the call.
    if (clientIdle() && carrier_.lostAhead(unread)) endCallDisconnected();
}

void Remote::ClientReceiveFile(const QString &Filename) {
    Modem->Output("\r");
    WaitCommand();
    // A line gone meanwhile takes no request: the port now talks to the modem itself.
    if (!lineUp()) return;
    if (Filename == QLatin1String("LIVE")) {
        Modem->Output(clientLine("GETLIVE"));
        return;
    }
    const auto name = toLineText(Filename);
    if (!name) return;
    Modem->Output(clientLine("GET " + *name));
    letEventsRun();
    const QByteArray sizeLine = WaitString();
    letEventsRun();
    // A refused name brings no second line: waiting for one would hold the call.
    if (sizeLine.toUpper() == remotelink::InvalidFilename) return;
    const QByteArray blocksLine = WaitString();
    if (!lineUp()) return;
    const auto plan = remotelink::planTransfer(sizeLine, blocksLine);
    if (!plan) {
        Modem->Output(clientLine("ABORT"));
        letEventsRun();
        return;
    }
    if (fetchFile(*plan)) {
        FileTransfer->hide();
        setStatus(QStringLiteral("Done."));
        showPicture(pictureOf(ReceivedFile));
    } else {
        FileTransfer->hide();
        // A call that ended meanwhile has said how.
        if (callInProgress()) setStatus(QStringLiteral("Transmission Halted."));
    }
    letEventsRun();
}

bool Remote::fetchFile(const remotelink::TransferPlan &plan) {
    FileTransfer->setMinimum(1);
    FileTransfer->setMaximum(int(std::min<qint64>(plan.blocks, INT_MAX)));
    FileTransfer->setValue(1);
    FileTransfer->show();
    // The new picture goes beside "temp.jpg" and replaces it only once it is whole.
    QSaveFile file(ReceivedFile);
    const bool writable = file.open(QIODevice::WriteOnly);
    for (qint64 block = 1; block <= plan.blocks; ++block) {
        setStatus(QStringLiteral("Transfering..."));
        if (!WaitSENDBLOCK()) return false;
        if (!writable) {
            Modem->Output(clientLine("ABORT"));
            return false;
        }
        const qint64 wanted = block < plan.blocks ? remotelink::BlockSize : plan.lastBlockBytes();
        const QByteArray bytes = WaitBLOCK(int(wanted));
        if (bytes.size() < wanted || file.write(bytes.left(wanted)) != wanted) return false;
        if (block < plan.blocks) {
            FileTransfer->setValue(int(block));
            FileTransfer->setToolTip(
                QStringLiteral("Transfering: %1 bytes").arg(block * remotelink::BlockSize));
        }
    }
    return file.commit();
}

// ---- Window events ----

void Remote::Form_Activate() {
    QString folder = host_.archiveFolder ? host_.archiveFolder() : QDir::currentPath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    ArchiveFolder = folder;
}

void Remote::Form_Unload() {
    // A call still up ends first: every wait sees the window hidden and the port closed.
    if (feeding_)
        sessionCancelled_ = true;
    else
        session_.reset();
    serverTimer_.stop();
    portRetry_.stop();
    hide();
    Modem->setPortOpen(false);
}

bool Remote::event(QEvent *event) {
    // Deleting the window under a running wait would pull the floor from under it.
    if (event->type() == QEvent::DeferredDelete && busyDepth_ > 0) {
        deleteWhenIdle_ = true;
        return true;
    }
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(event);
}

void Remote::closeEvent(QCloseEvent *event) {
    Form_Unload();
    forgetDefaultInstance();
    event->accept();
}

void Remote::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) windowsapi::DragForm(this);
}

bool Remote::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (watched == Projector ||
            (watched == CaptionPicture && press->button() == Qt::LeftButton))
            windowsapi::DragForm(this);
    }
    return QWidget::eventFilter(watched, event);
}

void Remote::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// The first resize comes before the caption bar has laid out its buttons, which leaves the
// caption strip no width: once the window shows, its layout is run again.
void Remote::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    Form_Resize();
}

void Remote::Form_Resize() {
    if (isMaximized()) return;
    const int width = std::max(this->width(), 250);
    const int height = std::max(this->height(), 230);
    if (width != this->width() || height != this->height()) resize(width, height);
    const int borderX =
        basic::twipsToPixels(int(windowsapi::ScreenMetricTwips(windowsapi::SM_CXBORDER)));
    const int borderY =
        basic::twipsToPixels(int(windowsapi::ScreenMetricTwips(windowsapi::SM_CYBORDER)));
    // The caption strip is as high as a button: sized from the bar, which holds the strip, it
    // would grow the bar by the bar's margins at every layout.
    const int buttonHeight =
        CaptionToolbar->button(QStringLiteral("tx")).widget()->sizeHint().height();
    CaptionPicture->setFixedHeight(buttonHeight);
    const int toolbarHeight = CaptionToolbar->sizeHint().height();
    const int top = toolbarHeight + 4;
    const int left = 10;
    MasterControls->setGeometry(left, top, std::max(0, width - 2 * left - 8 * borderX),
                                std::max(0, height - 2 * top - 7 * borderY));
    CaptionToolbar->setGeometry(0, 2, std::max(0, width - 8 * borderX), toolbarHeight);
    const int buttonWidth = CaptionToolbar->button(QStringLiteral("tx")).geometry().width();
    const int closeWidth = CaptionToolbar->button(QStringLiteral("close")).geometry().width();
    const int spaceWidth =
        std::max(0, CaptionToolbar->width() - 2 * buttonWidth - closeWidth - left);
    CaptionPicture->setFixedWidth(std::max(0, spaceWidth - left));
    printCaption(QStringLiteral("Remote Webcam"));
    ImageIndex->setGeometry(0, 0, std::max(0, MasterControls->width() - 4 * borderX),
                            ImageIndex->sizeHint().height());
    Projector->setGeometry(0, ImageIndex->height(), MasterControls->width(),
                           std::max(0, MasterControls->height() - ImageIndex->height()));
    ModemStatus->setGeometry(MasterControls->x(),
                             MasterControls->y() + MasterControls->height() + 2,
                             MasterControls->width(), ModemStatus->sizeHint().height());
    FileTransfer->setGeometry(ModemStatus->geometry());
}

} // namespace monitor
