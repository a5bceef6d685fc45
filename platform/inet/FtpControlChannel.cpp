#include "platform/inet/FtpControlChannel.h"

#include "platform/basic/EndRequest.h"
#include "platform/inet/InternetError.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace inet {

std::uint32_t FtpControlChannel::open(const std::string &host, std::uint16_t port, int timeoutMs,
                                      KeepWaiting keepWaiting) {
    timeoutMs_ = timeoutMs;
    received_.clear();
    replyEnd_ = {};
    lost_ = false;
    keepWaiting_ = std::move(keepWaiting);
    socket_.setWaitHook(keepWaiting_);
    const std::uint32_t error = socket_.connectTo(host, port, timeoutMs_);
    socket_.sendWithoutDelay();
    return error;
}

void FtpControlChannel::sendQuit() {
    // Only what the socket takes at once: a goodbye must not wait on a silent server.
    static constexpr char quit[] = "QUIT\r\n";
    std::size_t sent = 0;
    socket_.sendSome(quit, sizeof quit - 1, 0, sent);
}

void FtpControlChannel::close() {
    socket_.close();
    received_.clear();
    replyEnd_ = {};
    fileOpen = false;
}

void FtpControlChannel::abandon(std::uint32_t error) {
    close();
    lost_ = true;
    setLastError(error);
}

std::uint32_t FtpControlChannel::closedError() const {
    return lost_ ? ErrInternetConnectionAborted : ErrInternetIncorrectHandleState;
}

std::optional<FtpReply> FtpControlChannel::takeReply(std::size_t length) {
    auto reply = parseReply(std::string_view(received_).substr(0, length));
    received_.erase(0, length);
    setLastResponseInfo(QString::fromUtf8(reply->text));
    if (reply->code == 0) {
        abandon(ErrInternetInvalidServerResponse);
        return std::nullopt;
    }
    // The server is closing the session; nothing more will come over it.
    if (reply->code == 421) {
        close();
        lost_ = true;
    }
    return reply;
}

std::optional<FtpReply> FtpControlChannel::readReply(const WhileWaiting &whileWaiting) {
    // The events that run while it waits may let go of the session's last other holder.
    const auto keep = shared_from_this();
    if (!isOpen()) {
        setLastError(closedError());
        return std::nullopt;
    }
    // The whole reply must be in within the timeout, however the server spaces its bytes.
    const QDeadlineTimer deadline(timeoutMs_);
    for (;;) {
        if (const auto length = replyEnd_.scan(received_)) return takeReply(*length);
        if (received_.size() > MaxReplyBytes) {
            abandon(ErrInternetInvalidServerResponse);
            return std::nullopt;
        }
        const int left = static_cast<int>(deadline.remainingTime());
        if (left == 0) {
            abandon(ErrInternetTimeout);
            return std::nullopt;
        }
        const std::uint32_t error =
            socket_.receiveSome(received_, whileWaiting ? std::min(left, WaitSliceMs) : left);
        if (error == ErrInternetTimeout && whileWaiting) {
            whileWaiting();
            // Events ran, so the wait is one the program's end must not be held behind.
            if (basic::endRequested()) close();
            if (!isOpen()) {
                setLastError(ErrInternetOperationCancelled);
                return std::nullopt;
            }
            continue;
        }
        if (error != ErrNone) {
            abandon(error);
            return std::nullopt;
        }
    }
}

bool FtpControlChannel::replyArriving(int waitMs) {
    return !received_.empty() || socket_.waitReadable(waitMs);
}

bool FtpControlChannel::holdsLineBreak(const std::string &line) {
    return line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::optional<FtpReply> FtpControlChannel::command(const std::string &line,
                                                   bool preliminaryExpected) {
    if (holdsLineBreak(line)) {
        setLastError(ErrInvalidParameter);
        return std::nullopt;
    }
    if (!isOpen()) {
        setLastError(closedError());
        return std::nullopt;
    }
    const auto keep = shared_from_this();
    const std::string wire = line + "\r\n";
    const std::uint32_t error = socket_.sendAll(wire.data(), wire.size(), timeoutMs_);
    if (error != ErrNone) {
        abandon(error);
        return std::nullopt;
    }
    auto reply = readReply();
    if (reply && reply->code / 100 == 1 && !preliminaryExpected) {
        // Its final reply is still to come and would answer the next command.
        abandon(ErrInternetInvalidServerResponse);
        return std::nullopt;
    }
    return reply;
}

} // namespace inet
