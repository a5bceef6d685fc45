#include "platform/socket/StreamSocket.h"

#include "platform/socket/Winsock.h"

#include <QHostAddress>
#include <QPointer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace winsock {

namespace {

constexpr size_t ReadChunkBytes = 16 * 1024;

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

} // namespace

StreamSocket::StreamSocket(int descriptor, PeerReset peerReset, QObject *parent)
    : QObject(parent)
    , descriptor_(descriptor)
    , peerReset_(peerReset) {
    ::fcntl(descriptor_, F_SETFL, O_NONBLOCK);
    DescriptorWatcher::instance().watch(descriptor_, this, false);
    watched_ = true;
}

StreamSocket::~StreamSocket() {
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

void StreamSocket::descriptorReadable() {
    readAvailable();
}

void StreamSocket::descriptorWritable() {
    if (!watchingWrites_) return;
    const QPointer<StreamSocket> self(this);
    writeUnsent();
    if (self && descriptor_ >= 0 && bytesToWrite() == 0) Q_EMIT allWritten();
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

QByteArray StreamSocket::takeReceived() {
    return std::exchange(received_, {});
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

void StreamSocket::readAvailable() {
    bool peerHasClosed = false;
    int readError = 0;
    const qsizetype before = received_.size();
    char chunk[ReadChunkBytes];
    for (;;) {
        const ssize_t count = ::recv(descriptor_, chunk, sizeof(chunk), 0);
        if (count > 0) {
            received_.append(chunk, count);
            continue;
        }
        if (count == 0)
            peerHasClosed = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            readError = errno;
        break;
    }
    const QPointer<StreamSocket> self(this);
    if (received_.size() > before) Q_EMIT dataArrived(received_.size());
    if (!self || descriptor_ < 0) return;
    if (peerHasClosed && !peerHasClosed_ && bytesToWrite() > 0) {
        // A peer that has only stopped sending still reads: the answer under way goes out
        // first, and the end is announced after it.
        peerHasClosed_ = true;
        DescriptorWatcher::instance().watchForWritingOnly(descriptor_, this);
        watchingWrites_ = true;
    } else if (peerHasClosed ||
               (readError == ECONNRESET && peerReset_ == PeerReset::ReportAsClose)) {
        stopWatching();
        Q_EMIT peerClosed();
    } else if (readError != 0) {
        fail(readError);
    }
}

void StreamSocket::fail(int systemError) {
    stopWatching();
    // Reported on the next turn of the event loop, never from inside the caller's write.
    const int number = socketErrorNumber(systemError);
    const QString description = QString::fromLocal8Bit(std::strerror(systemError));
    QMetaObject::invokeMethod(
        this, [this, number, description] { Q_EMIT failed(number, description); },
        Qt::QueuedConnection);
}

QString StreamSocket::peerAddress() const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (descriptor_ < 0 ||
        ::getpeername(descriptor_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return QString();
    QHostAddress host(reinterpret_cast<const sockaddr *>(&address));
    bool isIpv4 = false;
    const quint32 ipv4 = host.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : host.toString();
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
