// The control connection of one FTP session: sends commands, collects replies, and keeps the
// last reply as the session's last response. An FtpConnection and the remote file it opened
// share it, so closing the connection makes the file's next write fail instead of touching a
// dead socket.
#pragma once

#include "platform/inet/FtpReply.h"
#include "platform/inet/SocketChannel.h"

#include <optional>
#include <string>

namespace inet {

class FtpControlChannel {
public:
    static constexpr int TimeoutMs = 30000;

    std::uint32_t open(const std::string &host, std::uint16_t port);
    // Sends one command line (CR LF added) and reads its final reply; preliminary 1xx replies
    // are returned too, the caller reads on with readReply(). Sets the last error and last
    // response on failure; nothing when the command holds a line break.
    std::optional<FtpReply> command(const std::string &line);
    // A line break inside a name would let it smuggle a second command to the server.
    static bool holdsLineBreak(const std::string &line);
    std::optional<FtpReply> readReply();
    // Says goodbye without waiting for the answer, which is not worth a delay.
    void sendQuit();
    void close();

    bool isOpen() const { return socket_.isOpen(); }
    bool fileOpen = false;
    SocketAddress localAddress() const { return socket_.localAddress(); }
    SocketAddress peerAddress() const { return socket_.peerAddress(); }

private:
    SocketChannel socket_;
    std::string received_;
};

} // namespace inet
