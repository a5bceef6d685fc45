#include "platform/socket/Winsock.h"

#include "platform/basic/RuntimeError.h"
#include "platform/socket/DescriptorServer.h"
#include "platform/socket/WinsockArray.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_set>

namespace winsock {

namespace {

constexpr int ListenBacklog = 1024;
constexpr int AcceptRetryMs = 100;

// Connections a listener has offered and nobody has accepted yet, by request identifier.
// Only touched on the GUI thread.
std::unordered_set<qintptr> &offeredConnections() {
    static std::unordered_set<qintptr> offered;
    return offered;
}

int listenErrorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return sckAddressInUse;
    case QAbstractSocket::SocketAccessError:
        return sckPermissionDenied;
    default:
        return sckAddressNotAvailable;
    }
}

int connectErrorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return sckConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return sckHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return sckTimedout;
    case QAbstractSocket::NetworkError:
        return sckNetworkUnreachable;
    case QAbstractSocket::SocketAccessError:
        return sckPermissionDenied;
    default:
        return sckConnectionReset;
    }
}

[[noreturn]] void throwBadState() {
    throw basic::RuntimeError(sckBadState,
                              QStringLiteral("Wrong protocol or connection state for the requested "
                                             "transaction or request"));
}

} // namespace

template <typename ArrayEvent, typename OwnEvent>
void Winsock::raise(const ArrayEvent &arrayEvent, const OwnEvent &ownEvent) {
    // The array hears first, as the element's first listener; its handler may unload the
    // element, or the host may even destroy it, before the element's own listeners hear.
    if (array_) {
        bool destroyed = false;
        bool *const outer = std::exchange(destroyed_, &destroyed);
        arrayEvent(*array_);
        if (destroyed) {
            if (outer) *outer = true;
            return;
        }
        destroyed_ = outer;
    }
    ownEvent();
}

Winsock::Winsock(QObject *parent)
    : QObject(parent) {}

Winsock::~Winsock() {
    if (destroyed_) *destroyed_ = true;
    if (completionsWaiting_ > 0) DescriptorWatcher::instance().dropDeferred(this);
    releaseConnection();
    releaseListener();
}

int Winsock::LocalPort() const {
    if (listener_ && listener_->isListening()) return listener_->serverPort();
    if (stream_) return stream_->localPort();
    return localPort_;
}

void Winsock::setLocalPort(int port) {
    localPort_ = port;
}

QString Winsock::LocalIP() const {
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces()) {
        const auto flags = networkInterface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

QString Winsock::RemoteHostIP() const {
    return stream_ ? stream_->peerAddress() : QString();
}

void Winsock::Listen() {
    if (state_ != sckClosed) throwBadState();
    if (localPort_ < 0 || localPort_ > 65535)
        throw basic::RuntimeError(sckInvalidArg, QStringLiteral("Invalid port number"));
    auto *listener = new DescriptorServer(this);
    // Clients that arrive together wait in the queue instead of having their first attempt
    // dropped (and retried a second later).
    listener->setListenBacklogSize(ListenBacklog);
    if (!listener->listen(QHostAddress::Any, static_cast<quint16>(localPort_))) {
        const int number = listenErrorNumber(listener->serverError());
        const QString description = listener->errorString();
        delete listener;
        throw basic::RuntimeError(number, description);
    }
    listener_ = listener;
    localPort_ = listener->serverPort();
    connect(listener, &DescriptorServer::descriptorAccepted, this, &Winsock::offerConnection);
    // A failed accept (the process out of descriptors, say) pauses the listener; left paused it
    // would look like listening and take nobody ever again. It tries again a little later,
    // when connections may have ended, without spinning while the shortage lasts.
    connect(listener, &QTcpServer::acceptError, listener, [listener] {
        QTimer::singleShot(AcceptRetryMs, listener, [listener] { listener->resumeAccepting(); });
    });
    state_ = sckListening;
}

void Winsock::offerConnection(qintptr descriptor) {
    auto &offered = offeredConnections();
    offered.insert(descriptor);
    Q_EMIT ConnectionRequest(static_cast<int>(descriptor));
    // Whoever wanted the connection has taken it by now; the rest would only hang.
    if (offered.erase(descriptor) != 0) ::close(static_cast<int>(descriptor));
}

void Winsock::Accept(int requestId) {
    if (state_ != sckClosed) throwBadState();
    if (offeredConnections().erase(requestId) == 0)
        throw basic::RuntimeError(sckInvalidArg, QStringLiteral("Invalid request identifier"));
    openStream(requestId, PeerReset::ReportAsClose);
    state_ = sckConnected;
}

void Winsock::Connect(const QString &remoteHost, int remotePort) {
    if (state_ != sckClosed) throwBadState();
    if (remotePort <= 0 || remotePort > 65535)
        throw basic::RuntimeError(sckInvalidArg, QStringLiteral("Invalid port number"));
    // Qt resolves the name and connects; the open connection then runs on its own descriptor
    // like an accepted one.
    auto *connecting = new QTcpSocket;
    connecting_ = connecting;
    connect(connecting, &QTcpSocket::connected, this, [this] {
        // A descriptor of its own, which no program this one starts inherits.
        const int descriptor =
            ::fcntl(static_cast<int>(connecting_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        releaseConnecting();
        openStream(descriptor, PeerReset::ReportAsError);
        state_ = sckConnected;
        raise([this](WinsockArray &array) { Q_EMIT array.ConnectEvent(index_); },
              [this] { Q_EMIT ConnectEvent(); });
    });
    connect(connecting, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                const QString description = connecting_ ? connecting_->errorString() : QString();
                releaseConnecting();
                state_ = sckError;
                raiseError(connectErrorNumber(error), description);
            });
    state_ = sckConnecting;
    connecting->connectToHost(remoteHost, static_cast<quint16>(remotePort));
}

void Winsock::openStream(int descriptor, PeerReset peerReset) {
    stream_.emplace(descriptor, static_cast<StreamSocket::Owner &>(*this), peerReset);
}

void Winsock::streamDataArrived(qint64 bytesTotal) {
    const int total = static_cast<int>(bytesTotal);
    raise([this, total](WinsockArray &array) { Q_EMIT array.DataArrival(index_, total); },
          [this, total] { Q_EMIT DataArrival(total); });
}

void Winsock::streamAllWritten() {
    if (sending_) return;
    raise([this](WinsockArray &array) { Q_EMIT array.SendComplete(index_); },
          [this] { Q_EMIT SendComplete(); });
}

void Winsock::streamPeerClosed() {
    if (state_ != sckConnected) return;
    state_ = sckClosing;
    raise([this](WinsockArray &array) { Q_EMIT array.CloseEvent(index_); },
          [this] { Q_EMIT CloseEvent(); });
}

void Winsock::streamFailed(int number, const QString &description) {
    state_ = sckError;
    raiseError(number, description);
}

void Winsock::raiseError(int number, const QString &description) {
    raise([this, number,
           &description](WinsockArray &array) { Q_EMIT array.Error(index_, number, description); },
          [this, number, &description] { Q_EMIT Error(number, description); });
}

void Winsock::SendData(const QByteArray &data) {
    // A peer that has closed may only have stopped sending: it can still take an answer.
    if (!stream_ || (state_ != sckConnected && state_ != sckClosing)) throwBadState();
    // The bytes go to the system at once; the end of the send is announced only after the
    // caller has returned, as the control's events always are.
    sending_ = true;
    const bool sent = stream_->write(data);
    sending_ = false;
    if (sent && stream_->bytesToWrite() == 0) announceSendComplete();
}

void Winsock::announceSendComplete() {
    ++completionsWaiting_;
    DescriptorWatcher::instance().defer(this, [this] {
        --completionsWaiting_;
        if ((state_ == sckConnected || state_ == sckClosing) && stream_ &&
            stream_->bytesToWrite() == 0)
            raise([this](WinsockArray &array) { Q_EMIT array.SendComplete(index_); },
                  [this] { Q_EMIT SendComplete(); });
    });
}

void Winsock::GetData(QByteArray &data) {
    data = stream_ ? stream_->takeReceived() : QByteArray();
}

qint64 Winsock::BytesToSend() const {
    return stream_ ? stream_->bytesToWrite() : 0;
}

qint64 Winsock::BytesUndelivered() const {
    return stream_ ? stream_->bytesUnacknowledged() : 0;
}

void Winsock::EndSending() {
    if (stream_) stream_->endSending();
}

void Winsock::Close() {
    releaseConnection();
    releaseListener();
    state_ = sckClosed;
}

void Winsock::releaseConnection() {
    releaseConnecting();
    // Close follows SendComplete wherever an answer matters, so whatever is still queued here
    // is dropped, as closing a socket does.
    stream_.reset();
}

void Winsock::releaseConnecting() {
    QTcpSocket *connecting = connecting_;
    connecting_ = nullptr;
    if (!connecting) return;
    connecting->disconnect(this);
    connecting->abort();
    connecting->deleteLater();
}

void Winsock::releaseListener() {
    DescriptorServer *listener = listener_;
    listener_ = nullptr;
    if (!listener) return;
    listener->disconnect(this);
    listener->close();
    listener->deleteLater();
}

} // namespace winsock
