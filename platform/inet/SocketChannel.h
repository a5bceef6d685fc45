// A blocking TCP connection with deadlines, the transport under the FTP control and data
// connections. Every wait goes through poll() with a timeout, so a silent server ends in a
// timeout error instead of a hung program. Failures come back as the Internet layer's error
// numbers (InternetError.h).
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace inet {

// An address with its port, as the socket calls take it.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    bool isIpv6() const { return storage.ss_family == AF_INET6; }
    std::uint16_t port() const;
    void setPort(std::uint16_t port);
    std::string numericHost() const; // "127.0.0.1", "::1"
    bool sameHost(const SocketAddress &other) const;
};

class SocketChannel {
public:
    SocketChannel() = default;
    explicit SocketChannel(int descriptor)
        : descriptor_(descriptor) {}
    ~SocketChannel();
    SocketChannel(const SocketChannel &) = delete;
    SocketChannel &operator=(const SocketChannel &) = delete;

    // Resolves host and connects to the first address that answers. Returns 0 or an error.
    std::uint32_t connectTo(const std::string &host, std::uint16_t port, int timeoutMs);
    std::uint32_t connectTo(const SocketAddress &address, int timeoutMs);

    // Sends everything; gives up when no byte has left for timeoutMs.
    std::uint32_t sendAll(const char *data, std::size_t length, int timeoutMs);
    // Sends what the socket takes, waiting at most waitMs for room; sent counts the bytes
    // that left. ErrInternetTimeout when nothing could leave in that time.
    std::uint32_t sendSome(const char *data, std::size_t length, int waitMs, std::size_t &sent);
    // Bytes handed to the socket that the peer has not acknowledged yet.
    std::size_t unacknowledgedBytes() const;
    // Appends what arrives to buffer; 0 on success, ErrInternetConnectionAborted at the end
    // of the stream.
    std::uint32_t receiveSome(std::string &buffer, int timeoutMs);

    // Listening for one incoming connection (the data connection of active mode).
    std::uint32_t listenOn(const SocketAddress &localAddress);
    // Takes the first connection that comes from expectedPeer's host; others are refused.
    std::unique_ptr<SocketChannel> acceptFrom(const SocketAddress &expectedPeer, int timeoutMs,
                                              std::uint32_t &error);

    // Sends short writes at once, for commands that wait for an answer. Bulk data goes
    // without it: the kernel then joins the end of one write to the next into full packets.
    void sendWithoutDelay();

    // Ends our direction of the stream so the peer sees the end of the data.
    void shutdownSending();
    void close();

    // True when bytes (or the end of the stream) wait to be read, within waitMs.
    bool waitReadable(int waitMs);

    // Run between short slices of every longer wait, so the program's events run while the
    // peer is silent; false ends the wait, and the connection, as cancelled. The hook may
    // also close the channel, which ends the wait the same way.
    using WaitHook = std::function<bool()>;
    static constexpr int WaitSliceMs = 5;
    void setWaitHook(WaitHook hook) { waitHook_ = std::move(hook); }

    bool isOpen() const { return descriptor_ >= 0; }
    SocketAddress localAddress() const;
    SocketAddress peerAddress() const;

private:
    std::uint32_t waitFor(short events, int timeoutMs);
    std::uint32_t pollFor(short events, int timeoutMs);

    int descriptor_ = -1;
    WaitHook waitHook_;
};

} // namespace inet
