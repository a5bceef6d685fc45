// The web server control the webcam program hosts: a small HTTP/1.1 server that answers GET
// requests over the socket control. It serves files below its root, answers its built-in
// pages, guards one path prefix with Basic authentication (and per-user rights files for the
// video-spy paths) and hands command paths to its host as events, which the host answers with
// ExternalSend. Every request gets an answer (methods other than GET and requests over 64 KB
// are refused), every response ends its connection, and a connection that brings no whole
// request, gets no answer or stops taking its answer is closed after ConnectionTimeoutMs.
// Once the last of an answer has gone to the system, the connection stays while its client
// goes on taking it: what a closed connection still holds is the system's alone, and a system
// that runs short of memory for connections (as thousands of clients that never read make it)
// resets such connections, also those of clients that read. A client that stops taking it for
// a moment is left to the system all the same: keeping thousands of them until the time-out
// would keep that memory used up, and every connection of the machine starved, meanwhile.
// Files are sent from disk a piece at a time as the client takes them, so a connection holds
// at most a piece of its file in memory. The answers not yet taken by their clients share one
// budget of memory: past it, answers are read in small pieces, and a connection is given more
// only once it has taken what it holds. The requests still arriving share another, and past
// that the connections holding most of it are let go. What ended connections held goes back
// to the system.
// Idle clients cannot lock others out: the server takes all the descriptors the system allows
// (as many as its connection indices can use), and when they run short, or the connection
// indices the host events carry run out, the oldest idle connection makes room for the new one.
// The control lets pending events run where its host switches it (Online, Port); inside its
// own socket events it finishes each step first, so a burst of connections neither nests
// handlers inside each other nor pays for a turn of the event loop per connection.
// Talks to platform/socket (a listener and an array of connection sockets); the decisions and
// texts come from RequestRouter and ResponseBuilder, which need no socket.
#pragma once

#include "platform/socket/Winsock.h"
#include "platform/socket/WinsockArray.h"
#include "webcam/webserver/LocalAddressCache.h"
#include "webcam/webserver/RequestRouter.h"
#include "webcam/webserver/ResponseBuilder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace webserver {

// The port a host uses when its user has chosen none: ordinary users cannot listen on 80.
constexpr int DefaultWebPort = 8080;
// The host events carry the connection index in 16 bits: no connection may have a higher one.
constexpr int32_t LargestConnectionIndex = 32767;
// A request whose header block is larger than this is refused (431).
constexpr qsizetype LargestRequestBytes = 64 * 1024;
// The memory all requests still arriving may hold together: many clients that each keep a
// request open just short of the largest would otherwise take memory without end. Beyond it,
// those holding most are let go, so a flood of large headers cannot push out the short
// requests that arrive slowly beside it.
constexpr qsizetype UnfinishedRequestsBudgetBytes = 16 * 1024 * 1024;
// The memory the answers their clients have not taken yet may hold together, beyond what the
// system's socket buffers hold: many clients that ask for a file and never read would
// otherwise each keep a large piece of it. Beyond it, answers are read in small pieces.
constexpr qsizetype UnreadAnswersBudgetBytes = 16 * 1024 * 1024;
// More descriptors than connections the host events can number serve nobody: the limit is
// raised up to the hard one, but no further than this.
constexpr int LargestDescriptorLimit = 32768 + 1024;

class WebServer : public QObject {
    Q_OBJECT
public:
    explicit WebServer(QObject *parent = nullptr);
    ~WebServer() override;

    QString Error404URL() const { return responses_.error404Url(); }
    void setError404URL(const QString &url) { responses_.setError404Url(url); }
    QString LocalIp() const;
    int32_t CurrentConnections() const { return connectionCount_; }
    bool Online() const;
    void setOnline(bool online);
    bool FilterAll() const { return routeSettings_.filterAll; }
    void setFilterAll(bool filterAll) { routeSettings_.filterAll = filterAll; }
    // The listening port. Setting it always leaves the server listening there; a value that is
    // no port, or a port that cannot be listened on, is reported by ListenFailed.
    int Port() const;
    void setPort(int port);
    // The port the server listens on from its next Online True, leaving it offline meanwhile
    // (a host that has not switched it on yet); a value that is no port is reported by
    // ListenFailed and changes nothing.
    void choosePort(int port);
    QString Path() const { return responses_.rootFolder(); }
    void setPath(const QString &folder);
    QString VideoSpyPath() const { return routeSettings_.rightsFolder; }
    void setVideoSpyPath(const QString &folder);
    QString SecurePath() const { return routeSettings_.securePath; }
    void setSecurePath(const QString &prefix) { routeSettings_.securePath = prefix; }
    QString SecureTitle() const { return responses_.secureTitle(); }
    void setSecureTitle(const QString &realm) { responses_.setSecureTitle(realm); }
    QString SecurePassword() const { return routeSettings_.securePassword; }
    void setSecurePassword(const QString &password) { routeSettings_.securePassword = password; }
    QString SecureUsername() const { return routeSettings_.secureUsername; }
    void setSecureUsername(const QString &userName) { routeSettings_.secureUsername = userName; }
    QString DefaultPage() const { return routeSettings_.defaultPage; }
    void setDefaultPage(const QString &page) { routeSettings_.defaultPage = page; }
    int32_t MaxConnections() const { return maxConnections_; }
    void setMaxConnections(int32_t limit) { maxConnections_ = limit; }

    QByteArray LoadFile(const QString &Page, const QString &RemoteIP = {}) const;
    QByteArray SendHTML(const QString &Content, const QString &Title) const;
    QByteArray SendWML(const QString &Content, const QString &Title) const;
    QByteArray BuildHeader(int16_t ResponseCode) const;
    QByteArray BuildHeaderContentType(int16_t ResponseCode, const QString &ContentType) const;
    bool ExternalSend(int16_t Index, const QByteArray &Data);
    QString GetHeader(int16_t Index) const;

    // How long a connection may go without a whole request, an answer, or its client taking
    // more of the answer before it is closed; 30 s unless the host sets its own.
    int ConnectionTimeoutMs() const { return connectionTimeoutMs_; }
    void setConnectionTimeoutMs(int timeoutMs) { connectionTimeoutMs_ = timeoutMs; }

    // Request handling without a socket: the decision the server would act on.
    RouteDecision routeRequest(const QByteArray &raw, const QString &remoteIp) const;

Q_SIGNALS:
    void ConnectionChange(int32_t Conn);
    void RequestDebug(const QString &Data);
    void RequestSecureContent(const QString &RemoteIP, const QString &DateAndTime,
                              const QString &Username, const QString &Password);
    void Execute(int16_t RemoteSocket, const QString &RemoteIP, const QString &Reference,
                 const QString &Parameter, bool Secure);
    void ExecuteV2(int16_t RemoteSocket, const QString &ServerLocalIP, const QString &RemoteIP,
                   const QString &Reference, const QString &Parameter, bool Secure);
    void VideoSpy(int16_t RemoteSocket, const QString &ServerLocalIP, const QString &RemoteIP,
                  const QString &Reference, const QString &Parameter, bool Secure,
                  const QString &Username, const QString &Password);
    void Filter(int16_t RemoteSocket, const QString &ServerLocalIP, const QString &RemoteIP,
                const QString &FileRequested, bool Secure);
    // Listening failed (the number and text of the socket error): the server is offline.
    void ListenFailed(int number, const QString &description);

private:
    // The bookkeeping of one accepted connection, for the element that carries it.
    struct Connection {
        QPointer<winsock::Winsock> element;
        QByteArray received;       // a request still arriving
        qsizetype searchedTo = 0;  // received holds no end of the header block before this
        qsizetype heldBytes = 0;   // what received takes from the budget of unfinished requests
        qsizetype answerBytes = 0; // what the answer not yet sent holds of the answers' budget
        qint64 acceptOrder = 0;    // the oldest idle connection has the lowest
        std::shared_ptr<ResponseStream> rest; // what is still to be read of the answer's file
        bool counted = true;                  // still in the connection count
        bool answering = false;               // an answer is being sent
        // On clock_: until then the host may still answer; 0: it owes none.
        qint64 hostAnswerDueMs = 0;
        bool delivering = false;     // all of it has gone to the system, not all to the client
        qint64 undeliveredBytes = 0; // what the client had not taken at the last look
        qint64 deadlineMs = 0;       // on clock_: closed when reached without progress
    };

    void ConnAcceptor_ConnectionRequest(int requestId);
    void Socket_DataArrival(int index, int bytesTotal);
    void Socket_SendComplete(int index);
    void Socket_Close(int index);
    void Socket_Error(int index, int number, const QString &description);

    // False for a value that is no port, which ListenFailed tells.
    bool portAccepted(int port);
    bool isFull() const;
    bool descriptorsRunShort() const;
    bool dropOldestIdleConnection();
    void holdUnfinished(int index, QByteArray received);
    void releaseHeldBytes(Connection &connection);
    void keepUnfinishedWithinBudget(int index);
    AnswerMemory answerMemory() const;
    void holdAnswerBytes(Connection &connection, qsizetype bytes);
    void giveBackFreedMemory();
    void requestArrived(int index);
    int chooseFreeIndex();
    bool isFreeIndex(int index) const;
    void acceptOn(int index, int requestId);
    void handleRequest(int index, const QByteArray &raw);
    // True when a host handler takes the event the action raises, and so owes the answer.
    bool hostTakes(RouteDecision::Action action) const;
    void sendOn(int index, const QByteArray &data);
    void sendNextPiece(int index);
    void finishAnswer(int index);
    // Out of the count and unloaded: the connection is over, however it ended.
    void endConnection(int index);
    void closeExpiredAndDeliveredConnections();
    int sweepIntervalMs() const;
    int patienceMs(const Connection &connection) const;
    void connectionExpiredOrDelivered(int index, const winsock::Winsock *element);
    void releaseFromCount(int index);
    void releaseReservation(int index);
    void releaseExpiredReservations();
    void unloadElement(int index, const winsock::Winsock *element);
    void loadElement(int index);
    void unloadElementAt(int index);
    void relisten();
    void listenReportingFailure();
    Connection *connectionAt(int index);
    const Connection *connectionAt(int index) const;
    void yieldToPendingEvents();

    winsock::Winsock *ConnAcceptor;
    winsock::WinsockArray *Socket;
    ResponseBuilder responses_;
    RouteSettings routeSettings_;
    RequestRouter router_;
    mutable LocalAddressCache localAddress_;
    int32_t connectionCount_ = 0;
    int32_t maxConnections_ = 0;
    int connectionTimeoutMs_ = 30000;
    bool yielding_ = false;
    std::map<int, Connection> connections_;
    std::set<int> unloadedIndices_; // free indices below the highest loaded element
    // Indices of connections that ended while their host still owed the answer, with the time
    // they are free again: the host's late answer must not reach a newer connection there.
    std::map<int, qint64> reservedUntilMs_;
    int highestLoaded_ = 0;
    // A connection holding part of a request; the one holding most comes first, and of those
    // holding alike the one accepted first.
    struct HeldRequest {
        qsizetype heldBytes;
        qint64 acceptOrder;
        int index;
        bool operator<(const HeldRequest &other) const {
            return heldBytes != other.heldBytes ? heldBytes > other.heldBytes
                                                : acceptOrder < other.acceptOrder;
        }
    };
    std::map<qint64, int> idleByAge_;   // connections without a whole request, oldest first
    std::set<HeldRequest> holdingMost_; // those of them holding part of one
    qsizetype unfinishedBytes_ = 0;     // held by them together
    qsizetype unreadAnswerBytes_ = 0;   // held by the answers not yet sent, together
    qsizetype freedSinceTrim_ = 0;      // released by ended connections since memory went back
    qint64 acceptsSoFar_ = 0;
    int probeDescriptor_ = -1; // duplicated to learn the lowest free descriptor
    int descriptorLimit_ = 0;
    QTimer *sweepTimer_; // closes connections past their deadline or with their answer taken
    QTimer *trimTimer_;  // gives freed memory back a moment after it was freed
    QElapsedTimer clock_;
};

} // namespace webserver
