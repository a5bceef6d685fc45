#include "platform/inet/FtpControlChannel.h"

#include "platform/inet/InternetError.h"

namespace inet {

std::uint32_t FtpControlChannel::open(const std::string &host, std::uint16_t port) {
    received_.clear();
    return socket_.connectTo(host, port, TimeoutMs);
}

void FtpControlChannel::sendQuit() {
    static constexpr char quit[] = "QUIT\r\n";
    socket_.sendAll(quit, sizeof quit - 1, 1000);
}

void FtpControlChannel::close() {
    socket_.close();
    received_.clear();
    fileOpen = false;
}

std::optional<FtpReply> FtpControlChannel::readReply() {
    for (;;) {
        if (auto reply = parseReply(received_)) {
            received_.erase(0, reply->consumed);
            setLastResponseInfo(QString::fromUtf8(reply->text));
            if (reply->code == 0) {
                setLastError(ErrInternetInternalError);
                return std::nullopt;
            }
            return reply;
        }
        const std::uint32_t error = socket_.receiveSome(received_, TimeoutMs);
        if (error != ErrNone) {
            setLastError(error);
            return std::nullopt;
        }
    }
}

bool FtpControlChannel::holdsLineBreak(const std::string &line) {
    return line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::optional<FtpReply> FtpControlChannel::command(const std::string &line) {
    if (holdsLineBreak(line)) {
        setLastError(ErrInvalidParameter);
        return std::nullopt;
    }
    if (!isOpen()) {
        setLastError(ErrInternetIncorrectHandleState);
        return std::nullopt;
    }
    const std::string wire = line + "\r\n";
    const std::uint32_t error = socket_.sendAll(wire.data(), wire.size(), TimeoutMs);
    if (error != ErrNone) {
        setLastError(error);
        return std::nullopt;
    }
    return readReply();
}

} // namespace inet
