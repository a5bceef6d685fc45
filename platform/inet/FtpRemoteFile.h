// A file being written on an FTP server, the stand-in for a WinINet file handle opened for
// writing. Callers write in whatever blocks suit them; the bytes are gathered and sent in
// large packets, so small blocks cost no throughput. close() completes the upload and says
// whether the server confirmed it. A slow server is given time as long as bytes keep moving;
// the waits for it let the program's events run when the caller asks for that, so a Cancel
// that closes the connection ends them.
#pragma once

#include "platform/inet/FtpControlChannel.h"

#include <QDeadlineTimer>

#include <cstddef>
#include <memory>
#include <string>

namespace inet {

class SocketChannel;

class FtpRemoteFile {
public:
    static constexpr std::size_t PacketBytes = 64 * 1024;

    FtpRemoteFile(std::shared_ptr<FtpControlChannel> control, std::unique_ptr<SocketChannel> data);
    ~FtpRemoteFile();
    FtpRemoteFile(const FtpRemoteFile &) = delete;
    FtpRemoteFile &operator=(const FtpRemoteFile &) = delete;

    // Runs while write() or close() waits for the server; the file must outlive it.
    void setWhileWaiting(WhileWaiting whileWaiting) { whileWaiting_ = std::move(whileWaiting); }

    // False when the connection is gone or the server stopped taking data (lastError(); when
    // the server said why, ErrInternetExtendedError with its reply as the last response).
    bool write(const char *bytes, std::size_t length) {
        // Most blocks only join the packet being gathered.
        if (pending_.size() + length >= PacketBytes || closed_ || failed_ || !control_->isOpen())
            return writeAndSend(bytes, length);
        pending_.append(bytes, length);
        return true;
    }
    // Sends what is left, waits until the server has every byte, ends the data connection and
    // waits for the server's verdict; false when the file did not arrive whole. A second
    // close does nothing and returns the first result.
    bool close();

private:
    bool writeAndSend(const char *bytes, std::size_t length);
    bool flush();
    bool drain();
    int waitSliceMs() const;
    // False, with the upload failed, once nothing has moved for the timeout or the
    // connection was closed while events ran.
    bool keepWaiting(const QDeadlineTimer &idle);
    bool fail(std::uint32_t error);
    // The data connection broke: the server's reply, when it sends one, says why.
    bool failWithServerVerdict(std::uint32_t error);
    // True for the server's confirmation; sets the error otherwise.
    bool judge(const std::optional<FtpReply> &reply);
    // The error of a step on a file whose connection has ended.
    std::uint32_t goneError() const;

    std::shared_ptr<FtpControlChannel> control_;
    std::unique_ptr<SocketChannel> data_;
    WhileWaiting whileWaiting_;
    std::string pending_;
    bool closed_ = false;
    bool failed_ = false;
    bool verdictRead_ = false;
};

} // namespace inet
