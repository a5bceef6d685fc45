// The baby monitor's own FTP client (platform/inet underneath): one session at a time, a
// remote file written in 100-byte blocks, with the progress text and the pending events every
// few milliseconds between two blocks (not after each one), short beeps on the
// events the user asked to hear, and every outcome told as a status text, never returned as
// an error. The upload run drives it server after server; FTPStop ends a transfer between two
// blocks, never under a write.
#pragma once

#include "platform/inet/FtpConnection.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace monitor {

class Internet {
public:
    static constexpr int BlockBytes = 100;
    static constexpr int BlocksPerRead = 640;
    using StatusSink = std::function<void(const QString &)>;

    explicit Internet(StatusSink status);
    ~Internet();

    // The process's Internet handle: there is nothing to open on this platform, so it is
    // always there; kept so the start reads as it always has.
    bool InternetOpen();

    void FtpConnect(const QString &server, std::uint16_t port, const QString &user,
                    const QString &password);
    // The upload run's directory change on the open session; false without one.
    bool SetCurrentDirectory(const QString &directory);
    // The local file under the remote name in the session's current directory. A local file
    // that cannot be read fails before anything is created on the server. True once the
    // server confirmed the whole file.
    bool FtpUploadFile(const QString &localFile, const QString &remoteFile);
    bool FtpUploadBytes(const QByteArray &bytes, const QString &remoteFile);
    // Inside a transfer the session ends at the next block boundary, by the transfer itself.
    void FtpDisconnect();
    void ShowInternetError(std::uint32_t code, const QString &label);
    void HangUpDialUp();

    bool Connected() const { return connection_ != nullptr; }
    bool Transferring() const { return transferring_; }
    // The bytes of the current or last upload handed to the server, as last shown.
    qint64 BytesSent() const { return bytesSent_; }

    // What sounds a beep and what lets pending events run; tests count and drive them.
    std::function<void()> Beep;
    std::function<void()> PendingEvents;
    // Inactivity allowed to a session before it is given up.
    int TimeoutMs = inet::FtpConnection::DefaultTimeoutMs;

private:
    void FtpBeep();
    void show(const QString &text);
    void closeConnection();
    bool failTransfer(std::unique_ptr<inet::FtpRemoteFile> &file, std::uint32_t code,
                      const QString &label);
    bool failRead(std::unique_ptr<inet::FtpRemoteFile> &file, const QString &localName);
    bool upload(QIODevice &source, qint64 length, const QString &remoteFile,
                const QString &localName);

    StatusSink status_;
    std::unique_ptr<inet::FtpConnection> connection_;
    bool transferring_ = false;
    bool disconnectAsked_ = false;
    qint64 bytesSent_ = 0;
};

} // namespace monitor
