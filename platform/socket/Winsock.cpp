#include "platform/socket/Winsock.h"

#include "platform/basic/RuntimeError.h"
#include "platform/socket/DescriptorServer.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>
#include <unistd.h>
#include <unordered_set>

namespace winsock {

namespace {

constexpr int ListenBacklog = 1024;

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

int connectionErrorNumber(QAbstractSocket::SocketError error) {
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

QString addressText(const QHostAddress &address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

[[noreturn]] void throwBadState() {
    throw basic::RuntimeError(sckBadState,
                              QStringLiteral("Wrong protocol or connection state for the requested "
                                             "transaction or request"));
}

} // namespace

Winsock::Winsock(QObject *parent)
    : QObject(parent) {}

Winsock::~Winsock() {
    releaseSocket();
    releaseListener();
}

int Winsock::LocalPort() const {
    if (listener_ && listener_->isListening()) return listener_->serverPort();
    if (socket_) return socket_->localPort();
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
    return socket_ ? addressText(socket_->peerAddress()) : QString();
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
    auto *socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(requestId)) {
        delete socket;
        ::close(requestId);
        throw basic::RuntimeError(sckConnectionReset, QStringLiteral("Connection is reset"));
    }
    adoptSocket(socket);
    state_ = sckConnected;
}

void Winsock::Connect(const QString &remoteHost, int remotePort) {
    if (state_ != sckClosed) throwBadState();
    if (remotePort <= 0 || remotePort > 65535)
        throw basic::RuntimeError(sckInvalidArg, QStringLiteral("Invalid port number"));
    auto *socket = new QTcpSocket;
    adoptSocket(socket);
    connect(socket, &QTcpSocket::connected, this, [this] {
        state_ = sckConnected;
        Q_EMIT ConnectEvent();
    });
    state_ = sckConnecting;
    socket->connectToHost(remoteHost, static_cast<quint16>(remotePort));
}

void Winsock::adoptSocket(QTcpSocket *socket) {
    socket_ = socket;
    connect(socket, &QTcpSocket::readyRead, this, &Winsock::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &Winsock::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &Winsock::onDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &Winsock::onSocketError);
}

void Winsock::SendData(const QByteArray &data) {
    if (!socket_ || state_ != sckConnected) throwBadState();
    if (data.isEmpty()) {
        // Nothing will be written, so no progress will announce the end: announce it now,
        // after the caller has returned, as for any other send.
        if (socket_->bytesToWrite() == 0)
            QTimer::singleShot(0, this, [self = QPointer(this)] {
                if (self && self->state_ == sckConnected) Q_EMIT self->SendComplete();
            });
        return;
    }
    socket_->write(data);
}

void Winsock::GetData(QByteArray &data) {
    data = socket_ ? socket_->readAll() : QByteArray();
}

qint64 Winsock::BytesToSend() const {
    return socket_ ? socket_->bytesToWrite() : 0;
}

void Winsock::Close() {
    releaseSocket();
    releaseListener();
    state_ = sckClosed;
}

void Winsock::onReadyRead() {
    if (socket_) Q_EMIT DataArrival(static_cast<int>(socket_->bytesAvailable()));
}

void Winsock::onBytesWritten() {
    if (socket_ && socket_->bytesToWrite() == 0) Q_EMIT SendComplete();
}

void Winsock::onDisconnected() {
    if (state_ != sckConnected) return;
    state_ = sckClosing;
    Q_EMIT CloseEvent();
}

void Winsock::onSocketError() {
    if (!socket_) return;
    const auto error = socket_->error();
    // A peer that goes away is a close, reported by onDisconnected.
    if (error == QAbstractSocket::RemoteHostClosedError &&
        (state_ == sckConnected || state_ == sckClosing))
        return;
    state_ = sckError;
    Q_EMIT Error(connectionErrorNumber(error), socket_->errorString());
}

void Winsock::releaseSocket() {
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    if (!socket) return;
    socket->disconnect(this);
    // Close runs after SendComplete in every caller that cares, so whatever is still queued
    // here is dropped, as closing a socket does.
    socket->abort();
    socket->deleteLater();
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
