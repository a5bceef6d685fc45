/*
 * Wraps one TCP socket that connects, listens, sends and receives with time limits, and reports
 * failures as the numbers of the Internet layer. The sockets are non-blocking, so waiting happens
 * in poll, through waitFor and pollFor. With a wait hook set, long waits are cut into slices and
 * the hook runs between them; it may stop the wait or close the channel. A descriptor of -1 means
 * closed, and the operations check for it because the hook can bring it about in the middle of a
 * call.
 */
#include "platform/inet/SocketChannel.h"

#include "platform/inet/InternetError.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace inet {

namespace {

// Separates a connection that was lost from one that never came about; numbers not listed become
// the internal error.
std::uint32_t errorFromErrno(int error) {
    switch (error) {
    case ETIMEDOUT:
        return ErrInternetTimeout;
    case ECONNRESET:
        return ErrInternetConnectionReset;
    case EPIPE:
    case ECONNABORTED:
    case ENOTCONN:
        return ErrInternetConnectionAborted;
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EADDRNOTAVAIL:
        return ErrInternetCannotConnect;
    default:
        return ErrInternetInternalError;
    }
}

// Without the non-blocking flag, connect and send could hold the caller past its time limit;
// close-on-exec keeps the socket out of started programs.
int openSocket(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

using AddressQuery = int (*)(int, sockaddr *, socklen_t *);

// length goes in as the room available and comes back as the size used. A closed channel or a
// failed query gives a default SocketAddress.
SocketAddress addressOf(int descriptor, AddressQuery query) {
    SocketAddress address;
    address.length = sizeof address.storage;
    if (descriptor < 0 ||
        query(descriptor, reinterpret_cast<sockaddr *>(&address.storage), &address.length) != 0)
        return {};
    return address;
}

using Clock = std::chrono::steady_clock;

// Never negative, and cut to whole milliseconds, so 0.7 ms left counts as 0. The steady clock
// keeps deadlines right when the system time is changed.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// The port is stored in network byte order at a place that depends on the address family, hence
// the two layouts and the conversion, here and in setPort.
std::uint16_t SocketAddress::port() const {
    if (isIpv6()) return ntohs(reinterpret_cast<const sockaddr_in6 &>(storage).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in &>(storage).sin_port);
}

void SocketAddress::setPort(std::uint16_t port) {
    if (isIpv6())
        reinterpret_cast<sockaddr_in6 &>(storage).sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in &>(storage).sin_port = htons(port);
}

// The buffer fits the longest IPv6 text and so IPv4 too. An address of neither family gives an
// empty string.
std::string SocketAddress::numericHost() const {
    char text[INET6_ADDRSTRLEN] = {};
    const void *raw =
        isIpv6()
            ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 &>(storage).sin6_addr)
            : static_cast<const void *>(&reinterpret_cast<const sockaddr_in &>(storage).sin_addr);
    if (!inet_ntop(storage.ss_family, raw, text, sizeof text)) return {};
    return text;
}

bool SocketAddress::sameHost(const SocketAddress &other) const {
    return storage.ss_family == other.storage.ss_family && numericHost() == other.numericHost();
}

SocketChannel::~SocketChannel() {
    close();
}

// May be called repeatedly; the -1 keeps a descriptor number that the system has since given to
// something else from being closed.
void SocketChannel::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

// The peer sees the end of the data after what is still queued, while this side can go on
// receiving.
void SocketChannel::shutdownSending() {
    if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_WR);
}

// Waits no longer than one slice, and channels without a hook, go straight to a single poll.
// Otherwise a time-out of two and a half slices polls for one, one and a half slice, with the hook
// run after the first two.
std::uint32_t SocketChannel::waitFor(short events, int timeoutMs) {
    if (!waitHook_ || timeoutMs <= WaitSliceMs) return pollFor(events, timeoutMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left = remainingMs(deadline);
        const std::uint32_t error = pollFor(events, std::min(left, WaitSliceMs));
        // Readiness and real errors end the wait at once; a time-out does so only in the last
        // slice.
        if (error != ErrInternetTimeout || left <= WaitSliceMs) return error;
        if (!waitHook_()) {
            close();
            return ErrInternetOperationCancelled;
        }
        // The hook ran events that may have closed this channel while still returning true.
        if (descriptor_ < 0) return ErrInternetOperationCancelled;
    }
}

std::uint32_t SocketChannel::pollFor(short events, int timeoutMs) {
    if (descriptor_ < 0) return ErrInternetOperationCancelled;
    pollfd entry{descriptor_, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        // poll also returns for an error or a hang-up, so ErrNone means only that the next socket
        // call will not wait; that call then reports the failure.
        if (ready > 0) return ErrNone;
        if (ready == 0) return ErrInternetTimeout;
        if (errno != EINTR) return errorFromErrno(errno);
    }
}

// Turns off the gathering of small packets. The option belongs to the current socket, so it has to
// be set again after each connectTo.
void SocketChannel::sendWithoutDelay() {
    const int noDelay = 1;
    if (descriptor_ >= 0)
        ::setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
}

// True also when the peer has ended the connection, as reading would then return at once.
bool SocketChannel::waitReadable(int waitMs) {
    return descriptor_ >= 0 && waitFor(POLLIN, waitMs) == ErrNone;
}

// Tries the resolved addresses in order, each with the full timeoutMs, so two silent addresses at
// 10000 ms can take 20 seconds. The name lookup itself blocks and is not covered by the limit.
// After a failure on every address, the error of the last one is returned.
std::uint32_t SocketChannel::connectTo(const std::string &host, std::uint16_t port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
        return ErrInternetNameNotResolved;
    std::uint32_t error = ErrInternetCannotConnect;
    for (addrinfo *entry = found; entry; entry = entry->ai_next) {
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        error = connectTo(address, timeoutMs);
        // A cancel must end the whole attempt, not move on to the next address.
        if (error == ErrNone || error == ErrInternetOperationCancelled) break;
    }
    ::freeaddrinfo(found);
    return error;
}

std::uint32_t SocketChannel::connectTo(const SocketAddress &address, int timeoutMs) {
    close();
    descriptor_ = openSocket(address.storage.ss_family);
    if (descriptor_ < 0) return errorFromErrno(errno);
    if (::connect(descriptor_, reinterpret_cast<const sockaddr *>(&address.storage),
                  address.length) == 0)
        return ErrNone;
    if (errno != EINPROGRESS) {
        // The error is read before close, which may change errno.
        const std::uint32_t error = errorFromErrno(errno);
        close();
        return error;
    }
    // The socket becomes writable when the connection attempt ends either way; SO_ERROR then tells
    // whether it succeeded.
    std::uint32_t error = waitFor(POLLOUT, timeoutMs);
    if (error == ErrNone) {
        int socketError = 0;
        socklen_t length = sizeof socketError;
        ::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &socketError, &length);
        if (socketError != 0) error = errorFromErrno(socketError);
    }
    if (error != ErrNone) close();
    return error;
}

// May send only part of the data; sent holds how much, and the caller goes on from there. It tries
// before it waits, so waitMs 0 takes just what fits into the send buffer now and otherwise reports
// a time-out.
std::uint32_t SocketChannel::sendSome(const char *data, std::size_t length, int waitMs,
                                      std::size_t &sent) {
    sent = 0;
    if (descriptor_ < 0) return ErrInternetConnectionAborted;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // MSG_NOSIGNAL makes a broken connection come back as EPIPE instead of a signal that would
        // end the program.
        const ssize_t result = ::send(descriptor_, data, length, MSG_NOSIGNAL);
        if (result >= 0) {
            sent = static_cast<std::size_t>(result);
            return ErrNone;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errorFromErrno(errno);
        const int left = remainingMs(deadline);
        if (left == 0) return ErrInternetTimeout;
        const std::uint32_t error = waitFor(POLLOUT, left);
        if (error != ErrNone) return error;
    }
}

// Each piece gets the full timeoutMs, so the limit is on a standstill, not on the whole transfer.
// After an error some of the data may already have gone out.
std::uint32_t SocketChannel::sendAll(const char *data, std::size_t length, int timeoutMs) {
    while (length > 0) {
        std::size_t sent = 0;
        const std::uint32_t error = sendSome(data, length, timeoutMs, sent);
        if (error != ErrNone) return error;
        data += sent;
        length -= sent;
    }
    return ErrNone;
}

// Counts what the system still holds because it is unsent or the peer has not confirmed it. A
// closed channel or failed query also gives 0, so 0 alone does not prove delivery.
std::size_t SocketChannel::unacknowledgedBytes() const {
    int queued = 0;
    if (descriptor_ < 0 || ::ioctl(descriptor_, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return static_cast<std::size_t>(queued);
}

// Appends at most 4096 bytes per call and leaves buffer unchanged on an error.
std::uint32_t SocketChannel::receiveSome(std::string &buffer, int timeoutMs) {
    if (descriptor_ < 0) return ErrInternetConnectionAborted;
    const std::uint32_t error = waitFor(POLLIN, timeoutMs);
    if (error != ErrNone) return error;
    char chunk[4096];
    for (;;) {
        const ssize_t received = ::recv(descriptor_, chunk, sizeof chunk, 0);
        if (received > 0) {
            buffer.append(chunk, static_cast<std::size_t>(received));
            return ErrNone;
        }
        // Zero bytes mean that the peer ended its side in an orderly way, which is reported as an
        // aborted connection too; a caller expecting the end of data has to allow for that.
        if (received == 0) return ErrInternetConnectionAborted;
        if (errno == EINTR) continue;
        return errorFromErrno(errno);
    }
}

std::uint32_t SocketChannel::listenOn(const SocketAddress &localAddress) {
    close();
    descriptor_ = openSocket(localAddress.storage.ss_family);
    if (descriptor_ < 0) return errorFromErrno(errno);
    SocketAddress anyPort = localAddress;
    // Port 0 lets the system pick a free one; localAddress() tells which after this call.
    anyPort.setPort(0);
    if (::bind(descriptor_, reinterpret_cast<const sockaddr *>(&anyPort.storage), anyPort.length) !=
            0 ||
        ::listen(descriptor_, 1) != 0) {
        const std::uint32_t error = errorFromErrno(errno);
        close();
        return error;
    }
    return ErrNone;
}

// The deadline covers the whole call, so strangers who connect cannot prolong it. On success error
// is ErrNone and the caller owns the new channel, which is not given this one's wait hook; the
// listener stays open.
std::unique_ptr<SocketChannel> SocketChannel::acceptFrom(const SocketAddress &expectedPeer,
                                                         int timeoutMs, std::uint32_t &error) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        error = waitFor(POLLIN, remainingMs(deadline));
        if (error != ErrNone) return nullptr;
        SocketAddress peer;
        peer.length = sizeof peer.storage;
        const int accepted = ::accept4(descriptor_, reinterpret_cast<sockaddr *>(&peer.storage),
                                       &peer.length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (accepted < 0) {
            // The connection may have vanished between poll and accept, so waiting goes on for the
            // time left.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
            error = errorFromErrno(errno);
            return nullptr;
        }
        // Only the server we are logged in to may deliver the data connection; anyone else
        // who found the port is turned away.
        if (!peer.sameHost(expectedPeer)) {
            ::close(accepted);
            continue;
        }
        return std::make_unique<SocketChannel>(accepted);
    }
}

SocketAddress SocketChannel::localAddress() const {
    return addressOf(descriptor_, ::getsockname);
}

SocketAddress SocketChannel::peerAddress() const {
    return addressOf(descriptor_, ::getpeername);
}

} // namespace inet
