// FTPTransfer, the FTP transfer control of the Fenmora library: uploads one local file at a
// time to an FTP server and tells its host every step through its events (Qt signals, raised
// synchronously in the order the host relies on). Hosts set the five connection properties,
// call Connect and then SendFile, directly or by member number (com::Dispatch). The FTP work
// itself is the platform's (platform/inet); the control lets pending events run after the
// connection, after every 100-byte block and all through every wait for the server, so its
// host stays responsive when a server stops answering, and a Disconnect (also the one its
// host's closing makes) ends the wait at once.
#pragma once

#include "platform/com/ControlExport.h"
#include "platform/com/Dispatch.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace inet {
class FtpConnection;
using KeepWaiting = std::function<bool()>;
} // namespace inet

class MORVANEL_CONTROL_EXPORT FTPTransfer : public QWidget, public com::Dispatch {
    Q_OBJECT
public:
    // Member numbers of the dispatch interface _FTPTransfer.
    enum Member : com::DispId {
        DispDirectory = 0x68030000,
        DispPassword = 0x68030001,
        DispUsername = 0x68030002,
        DispPort = 0x68030003,
        DispURL = 0x68030004,
        DispDisconnect = 0x60030006,
        DispConnect = 0x60030007,
        DispSendFile = 0x60030008,
    };
    // Event numbers of the event interface __FTPTransfer, in declaration order.
    enum Event : int {
        EventConnected = 1,
        EventConnecting,
        EventDisconnected,
        EventConnectionFailed,
        EventTransferInProgress,
        EventStatus,
        EventError,
        EventTransfered,
        EventFileProcessed,
    };
    static constexpr int BlockBytes = 100;
    static constexpr int SizePixels = 32;

    explicit FTPTransfer(QWidget *parent = nullptr);
    ~FTPTransfer() override;

    QString URL() const { return url_; }
    void setURL(const QString &value) { url_ = value; }
    std::int16_t Port() const { return port_; }
    void setPort(std::int16_t value) { port_ = value; }
    QString Username() const { return username_; }
    void setUsername(const QString &value) { username_ = value; }
    QString Password() const { return password_; }
    void setPassword(const QString &value) { password_ = value; }
    QString Directory() const { return directory_; }
    void setDirectory(const QString &value) { directory_ = value; }

    void Disconnect();
    void Connect();
    void SendFile(const QString &LocalFile, const QString &Remotefile);

    QVariant invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) override;
    QObject *object() override { return this; }

Q_SIGNALS:
    void Connected();
    void Connecting();
    void Disconnected();
    void ConnectionFailed();
    void TransferInProgress(std::int16_t Value, std::int32_t BytesTranfered, std::int32_t OfBytes);
    void Status(const QString &Description);
    void Error(const QString &Description);
    void Transfered();
    void FileProcessed(const QString &Filename);

private:
    bool enterDirectory();
    void RaiseWininetError(std::uint32_t errorCode);
    // What runs while a step of this connection waits for the server: the host's events, and
    // the step ends once the host has disconnected or the control has gone.
    inet::KeepWaiting keepWaitingUntilDisconnect();

    QString url_;
    std::int16_t port_ = 0;
    QString username_;
    QString password_;
    QString directory_;
    // Shared with the step under way, which keeps it while the host's events run.
    std::shared_ptr<inet::FtpConnection> connection_;
    // Counts the Disconnects: a wait begun before the latest one is cancelled.
    std::uint64_t disconnects_ = 0;
};
