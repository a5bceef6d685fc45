#include "platform/socket/StreamSocket.h"

#include "platform/socket/Winsock.h"

#include <QHostAddress>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace winsock {

namespace {

// A request fits in a piece; a stream that fills one is read in bulk.
constexpr qsizetype PieceBytes = 16 * 1024;
constexpr qsizetype BulkBytes = 64 * 1024;

int socketErrorNumber(int systemError) {
    switch (systemError) {
    case ECONNREFUSED:
        return sckConnectionRefused;
    case ETIMEDOUT:
        return sckTimedout;
    case ENETUNREACH:
    case EHOSTUNREACH:
        return sckNetworkUnreachable;
    case ECONNABORTED:
        return sckConnectAborted;
    default:
        return sckConnectionReset;
    }
}

// The web server asks for the peer of every request: this costs a tenth of inet_ntop.
QString dottedQuad(const unsigned char *bytes) {
    char text[INET_ADDRSTRLEN];
    char *end = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) *end++ = '.';
        end = std::to_chars(end, text + sizeof(text), bytes[i]).ptr;
    }
    return QString::fromLatin1(text, end - text);
}

} // namespace

StreamSocket::StreamSocket(int descriptor, Owner &owner, PeerReset peerReset)
    : descriptor_(descriptor)
    , owner_(owner)
    , peerReset_(peerReset) {
    ::fcntl(descriptor_, F_SETFL, O_NONBLOCK);
    DescriptorWatcher::instance().watch(descriptor_, this, false);
    watched_ = true;
}

StreamSocket::~StreamSocket() {
    if (destroyed_) *destroyed_ = true;
    if (failuresWaiting_ > 0) DescriptorWatcher::instance().dropDeferred(this);
    close();
}

void StreamSocket::stopWatching() {
    if (watched_) DescriptorWatcher::instance().unwatch(descriptor_);
    watched_ = false;
    watchingWrites_ = false;
}

void StreamSocket::watchWrites(bool wanted) {
    if (descriptor_ < 0) return;
    // The peer's end has been announced and still more goes out: a peer that has only stopped
    // sending reads on, so the descriptor is watched for writing alone.
    if (!watched_) {
        if (!wanted) return;
        DescriptorWatcher::instance().watchForWritingOnly(descriptor_, this);
        watched_ = true;
        watchingWrites_ = true;
        return;
    }
    if (watchingWrites_ == wanted) return;
    // Nor is a peer that has stopped sending read again while more goes out to it: its end of
    // file would end the connection before the answer has.
    if (wanted && peerHasClosed_)
        DescriptorWatcher::instance().watchForWritingOnly(descriptor_, this);
    else
        DescriptorWatcher::instance().watch(descriptor_, this, wanted);
    watchingWrites_ = wanted;
}

void StreamSocket::descriptorReadable(bool peerMayHaveClosed) {
    readAvailable(peerMayHaveClosed);
}

void StreamSocket::descriptorWritable() {
    if (!watchingWrites_) return;
    writeUnsent();
    if (descriptor_ >= 0 && bytesToWrite() == 0) owner_.streamAllWritten();
}

void StreamSocket::close() {
    stopWatching();
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    unsent_.clear();
    sentOfUnsent_ = 0;
}

bool StreamSocket::write(const QByteArray &data) {
    if (descriptor_ < 0) return false;
    if (bytesToWrite() > 0) {
        unsent_ += data; // behind what is still waiting
        return true;
    }
    unsent_ = data; // shared, not copied
    sentOfUnsent_ = 0;
    writeUnsent();
    return descriptor_ >= 0;
}

qint64 StreamSocket::bytesUnacknowledged() const {
    int inSystem = 0;
    if (descriptor_ < 0 || ::ioctl(descriptor_, SIOCOUTQ, &inSystem) != 0) inSystem = 0;
    return bytesToWrite() + inSystem;
}

void StreamSocket::endSending() {
    if (descriptor_ >= 0) ::shutdown(descriptor_, SHUT_WR);
}

QByteArray StreamSocket::takeReceived() {
    QByteArray taken = std::exchange(received_, {});
    if (taken.capacity() >= BulkBytes) lastBulk_ = taken;
    return taken;
}

void StreamSocket::writeUnsent() {
    while (sentOfUnsent_ < unsent_.size()) {
        // No SIGPIPE when the peer has gone: that is reported like any other failure.
        const ssize_t written =
            ::send(descriptor_, unsent_.constData() + sentOfUnsent_,
                   static_cast<size_t>(unsent_.size() - sentOfUnsent_), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            unsent_.clear();
            sentOfUnsent_ = 0;
            fail(errno);
            return;
        }
        sentOfUnsent_ += written;
    }
    if (bytesToWrite() == 0) {
        unsent_.clear();
        sentOfUnsent_ = 0;
    }
    watchWrites(bytesToWrite() > 0);
}

void StreamSocket::readAvailable(bool peerMayHaveClosed) {
    bool peerHasClosed = false;
    const qsizetype before = received_.size();
    const int readError = receive(peerMayHaveClosed, peerHasClosed);
    if (received_.size() > before) {
        // The owner may close the stream or destroy it while it is told.
        bool destroyed = false;
        bool *const outer = std::exchange(destroyed_, &destroyed);
        owner_.streamDataArrived(received_.size());
        if (destroyed) {
            if (outer) *outer = true;
            return;
        }
        destroyed_ = outer;
    }
    if (descriptor_ < 0) return;
    if (peerHasClosed && !peerHasClosed_ && bytesToWrite() > 0) {
        // A peer that has only stopped sending still reads: the answer under way goes out
        // first, and the end is announced after it.
        peerHasClosed_ = true;
        DescriptorWatcher::instance().watchForWritingOnly(descriptor_, this);
        watchingWrites_ = true;
    } else if (peerHasClosed ||
               (readError == ECONNRESET && peerReset_ == PeerReset::ReportAsClose)) {
        stopWatching();
        owner_.streamPeerClosed();
    } else if (readError != 0) {
        fail(readError);
    }
}

int StreamSocket::receive(bool peerMayHaveClosed, bool &peerHasClosed) {
    // A piece smaller than the stack buffer is all that had arrived. A stream that fills it is
    // read once more, as much as the system holds then: a sender faster than this reader
    // would otherwise keep the loop here and the buffer growing. The rest is told on the next
    // turn, unless the peer's end or a failure was reported: then all is read now, as the end
    // is to be told now.
    char piece[PieceBytes];
    qsizetype bulk = 0; // asked for straight into received_; none while reading into piece
    bool grown = false;
    if (received_.isEmpty() && lastBulk_.isDetached()) {
        // A stream read in bulk before goes straight into the buffer its owner has let go of.
        received_ = std::exchange(lastBulk_, {});
        received_.resize(0);
        bulk = received_.capacity();
    }
    for (;;) {
        char *const into = bulk > 0 ? roomForBulk(bulk) : piece;
        const qsizetype room = bulk > 0 ? bulk : PieceBytes;
        const ssize_t count = ::recv(descriptor_, into, static_cast<size_t>(room), 0);
        if (bulk > 0) received_.resize(received_.size() - bulk + std::max<ssize_t>(count, 0));
        if (count == 0) {
            peerHasClosed = true;
            return 0;
        }
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
        }
        if (into == piece) received_.append(piece, count);
        int waiting = 0;
        if (count == room && (!grown || peerMayHaveClosed) &&
            ::ioctl(descriptor_, FIONREAD, &waiting) == 0 && waiting > 0) {
            bulk = waiting;
            grown = true;
            continue;
        }
        if (!peerMayHaveClosed) return 0;
        bulk = 0;
    }
}

char *StreamSocket::roomForBulk(qsizetype bytes) {
    const qsizetype size = received_.size();
    const qsizetype needed = size + bytes;
    if (received_.capacity() < needed) {
        if (lastBulk_.isDetached() && lastBulk_.capacity() >= needed) {
            // The owner has let go of the last large buffer: no new memory to fault in.
            lastBulk_.resize(0);
            lastBulk_.append(received_.constData(), size);
            received_ = std::exchange(lastBulk_, {});
        } else {
            received_.reserve(std::max(needed + needed / 2, BulkBytes));
        }
    }
    received_.resize(needed);
    return received_.data() + size;
}

void StreamSocket::fail(int systemError) {
    stopWatching();
    // Reported on a later turn of the event loop, never from inside the caller's write.
    const int number = socketErrorNumber(systemError);
    const QString description = QString::fromLocal8Bit(std::strerror(systemError));
    ++failuresWaiting_;
    DescriptorWatcher::instance().defer(this, [this, number, description] {
        --failuresWaiting_;
        owner_.streamFailed(number, description);
    });
}

QString StreamSocket::peerAddress() const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (descriptor_ < 0 ||
        ::getpeername(descriptor_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QString();
    // IPv4 peers, also those a dual-stack listener sees as mapped IPv6 addresses, in dotted
    // form without a detour through an address object.
    const in_addr *ipv4 = nullptr;
    const auto *asIpv6 = reinterpret_cast<const sockaddr_in6 *>(&address);
    if (address.ss_family == AF_INET)
        ipv4 = &reinterpret_cast<const sockaddr_in *>(&address)->sin_addr;
    else if (address.ss_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&asIpv6->sin6_addr))
        ipv4 = reinterpret_cast<const in_addr *>(asIpv6->sin6_addr.s6_addr + 12);
    if (ipv4) return dottedQuad(reinterpret_cast<const unsigned char *>(ipv4));
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address)).toString();
}

int StreamSocket::localPort() const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (descriptor_ < 0 ||
        ::getsockname(descriptor_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address)).isNull()
               ? 0
               : ntohs(address.ss_family == AF_INET6
                           ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

} // namespace winsock
