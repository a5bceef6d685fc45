// The control connection of one FTP session: sends commands, collects replies, and keeps the
// last reply as the session's last response. An FtpConnection and the remote file it opened
// share it, so closing the connection makes the file's next write fail instead of touching a
// dead socket. A timeout or a reply that breaks the protocol ends the connection: a late or
// stray reply would otherwise be taken for the answer to the next command.
#pragma once

#include "platform/inet/FtpReply.h"
#include "platform/inet/SocketChannel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace inet {

// Called again and again while a step waits for a slow server, to let the program's events
// run; it may close the connection, which ends the wait as a cancel.
using WhileWaiting = std::function<void()>;

// Runs the program's events while a step of the session waits for the server; false
// cancels the step and ends the session.
using KeepWaiting = std::function<bool()>;

class FtpControlChannel : public std::enable_shared_from_this<FtpControlChannel> {
public:
    // Longer replies are not something an FTP server sends; a server that does is broken.
    static constexpr std::size_t MaxReplyBytes = 64 * 1024;
    // How often a wait that runs events hands control to them.
    static constexpr int WaitSliceMs = 5;

    // timeoutMs bounds every wait of the session: for a whole reply, and for any byte to move
    // on its connections.
    // keepWaiting, when given, runs through every wait of the session on this connection.
    std::uint32_t open(const std::string &host, std::uint16_t port, int timeoutMs,
                       KeepWaiting keepWaiting = {});
    const KeepWaiting &keepWaiting() const { return keepWaiting_; }
    // Sends one command line (CR LF added) and reads its final reply. preliminaryExpected lets
    // a 1xx reply through to the caller, who reads on with readReply(); anywhere else a 1xx
    // reply ends the connection. Sets the last error and last response on failure; nothing
    // is sent when the command holds a line break.
    std::optional<FtpReply> command(const std::string &line, bool preliminaryExpected = false);
    // A line break inside a name would let it smuggle a second command to the server.
    static bool holdsLineBreak(const std::string &line);
    // The next whole reply, within the timeout for all of it; whileWaiting, when given, runs
    // between short waits.
    std::optional<FtpReply> readReply(const WhileWaiting &whileWaiting = {});
    // Says goodbye without waiting for the answer, which is not worth a delay.
    void sendQuit();
    void close();
    // Ends a connection the session can no longer trust, leaving error as the last error.
    void abandon(std::uint32_t error);

    bool isOpen() const { return socket_.isOpen(); }
    // The error of a step tried after the connection has ended: closed by the program, or
    // lost to a timeout, a broken reply or the server.
    std::uint32_t closedError() const;
    bool fileOpen = false;
    int timeoutMs() const { return timeoutMs_; }
    SocketAddress localAddress() const { return socket_.localAddress(); }
    SocketAddress peerAddress() const { return socket_.peerAddress(); }
    // True when a reply has started to come, within waitMs: the server speaks before the
    // end of an upload only to stop it.
    bool replyArriving(int waitMs);

private:
    std::optional<FtpReply> takeReply(std::size_t length);

    SocketChannel socket_;
    std::string received_;
    FtpReplyEndFinder replyEnd_;
    int timeoutMs_ = 0;
    bool lost_ = false;
    KeepWaiting keepWaiting_;
};

} // namespace inet
