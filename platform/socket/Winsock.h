// The socket control: one TCP socket that listens, accepts connections offered by a listener,
// connects to a server, sends and receives, with the state codes and events the web server
// and the HTTP downloader expect. Qt Network listens and resolves names; open connections run
// on their own descriptors (StreamSocket). Every call and event runs on the GUI thread, and
// events come from the event loop, never from inside the call that caused them. A listener
// offers each incoming connection through ConnectionRequest with a request identifier; an
// element that calls Accept with it takes the connection over, and a request that no element
// accepts is closed once the event has returned. A reset of a connection this control opened
// is an Error (10054), since the answer it was reading was cut off; on an accepted connection
// it is the peer's close.
#pragma once

#include "platform/socket/StreamSocket.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QTcpSocket;

namespace winsock {

class DescriptorServer;
class WinsockArray;

enum StateCode : int {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckConnectionPending = 3,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,
    sckError = 9,
};

enum ErrorCode : int {
    sckPermissionDenied = 10013,
    sckAddressInUse = 10048,
    sckAddressNotAvailable = 10049,
    sckNetworkUnreachable = 10051,
    sckConnectAborted = 10053,
    sckConnectionReset = 10054,
    sckTimedout = 10060,
    sckConnectionRefused = 10061,
    sckHostNotFound = 11001,
    sckBadState = 40006,
    sckInvalidArg = 40018,
};

class Winsock : public QObject, private StreamSocket::Owner {
    Q_OBJECT
public:
    explicit Winsock(QObject *parent = nullptr);
    ~Winsock() override;

    // The port to listen on; while listening, the port actually bound.
    int LocalPort() const;
    void setLocalPort(int port);
    // This machine's address as others reach it: its first IPv4 address that is not a
    // loopback, else 127.0.0.1.
    QString LocalIP() const;
    // The peer of an accepted or connected socket, IPv4 addresses in dotted form.
    QString RemoteHostIP() const;
    int State() const { return state_; }

    QString Tag() const { return tag_; }
    void setTag(const QString &tag) { tag_ = tag; }

    // Listen and Accept and Connect throw basic::RuntimeError with a socket error number.
    void Listen();
    void Accept(int requestId);
    void Connect(const QString &remoteHost, int remotePort);
    // Queues the bytes; SendComplete follows once all queued bytes have gone to the system.
    // Also allowed after the Close event: a peer that has stopped sending may still read.
    void SendData(const QByteArray &data);
    // Everything that has arrived and not been taken yet.
    void GetData(QByteArray &data);
    void Close();

    // Bytes handed to SendData that have not gone to the system yet.
    qint64 BytesToSend() const;
    // Bytes handed to SendData that the peer has not acknowledged yet, here or in the system:
    // what a Close now would leave to the system alone.
    qint64 BytesUndelivered() const;
    // Once everything has gone to the system: the peer learns that nothing more follows when it
    // has read it all, while the connection stays open (and still tells the peer's close).
    void EndSending();

Q_SIGNALS:
    void ConnectionRequest(int requestId);
    void DataArrival(int bytesTotal);
    void SendComplete();
    void CloseEvent();   // the peer closed the connection
    void ConnectEvent(); // an outgoing connection is open
    void Error(int number, const QString &description);

private:
    friend class WinsockArray;

    void offerConnection(qintptr descriptor);
    void openStream(int descriptor, PeerReset peerReset);
    void announceSendComplete();
    void streamDataArrived(qint64 bytesTotal) override;
    void streamAllWritten() override;
    void streamPeerClosed() override;
    void streamFailed(int number, const QString &description) override;
    // Raises an event on the element's array (with its index) and then on the element.
    template <typename ArrayEvent, typename OwnEvent>
    void raise(const ArrayEvent &arrayEvent, const OwnEvent &ownEvent);
    void raiseError(int number, const QString &description);
    void releaseConnection();
    void releaseConnecting();
    void releaseListener();

    int state_ = sckClosed;
    int localPort_ = 0;
    bool sending_ = false; // inside SendData, where the end of the send is not yet announced
    QString tag_;
    QPointer<DescriptorServer> listener_;
    QPointer<QTcpSocket> connecting_;    // an outgoing connection until it is open
    std::optional<StreamSocket> stream_; // an open connection
    WinsockArray *array_ = nullptr;      // the control array the element belongs to, if any
    int index_ = 0;                      // its index there
    int completionsWaiting_ = 0;         // ends of sends to be announced on a later turn
    bool *destroyed_ = nullptr;          // set when the object goes while an event is raised
};

} // namespace winsock
