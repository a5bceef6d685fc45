#include "webcam/webserver/WebServer.h"

#include "platform/basic/RuntimeError.h"
#include "webcam/webserver/EncodeString.h"
#include "webcam/webserver/HttpRequest.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace webserver {

namespace {

using winsock::Winsock;

constexpr int EncodeModeScramble = 2;
// Descriptors kept free for the listener, the host's files and the like: when fewer are left,
// the oldest idle connection makes room for each new one.
constexpr int DescriptorReserve = 64;
// Freed memory goes back to the system once this much has been released by ended connections,
// a moment after the last of a burst.
constexpr qsizetype TrimAfterFreedBytes = 4 * 1024 * 1024;
constexpr int TrimDelayMs = 200;
// How long a client whose whole answer is with the system may take nothing of it before the
// connection is left to the system: a reader on a busy machine takes more within it.
constexpr int DeliveryPatienceMs = 2000;

QString withTrailingSlash(QString folder) {
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool isOpenOrConnected(const Winsock &element) {
    return element.State() == winsock::sckOpen || element.State() == winsock::sckConnected;
}

// A process starts with a soft descriptor limit far below what it may have: idle clients
// would use it up and lock everybody else out. Returns the limit now in force.
int raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < std::min<rlim_t>(limit.rlim_max, LargestDescriptorLimit)) {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, LargestDescriptorLimit);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
}

} // namespace

WebServer::WebServer(QObject *parent)
    : QObject(parent)
    , ConnAcceptor(new Winsock(this))
    , Socket(new winsock::WinsockArray(this))
    , router_(routeSettings_, responses_,
              [](const QString &text) { return EncodeString(EncodeModeScramble, text); })
    , localAddress_([this] {
        QString address;
        basic::resumeNext([&] { address = ConnAcceptor->LocalIP(); });
        return address;
    })
    , probeDescriptor_(::open("/dev/null", O_RDONLY | O_CLOEXEC))
    , descriptorLimit_(raiseDescriptorLimit())
    , sweepTimer_(new QTimer(this))
    , trimTimer_(new QTimer(this)) {
    responses_.setListenerAddress([this] { return ListenerAddress{LocalIp(), Port()}; });
    connect(ConnAcceptor, &Winsock::ConnectionRequest, this,
            &WebServer::ConnAcceptor_ConnectionRequest);
    connect(Socket, &winsock::WinsockArray::DataArrival, this, &WebServer::Socket_DataArrival);
    connect(Socket, &winsock::WinsockArray::SendComplete, this, &WebServer::Socket_SendComplete);
    connect(Socket, &winsock::WinsockArray::CloseEvent, this, &WebServer::Socket_Close);
    connect(Socket, &winsock::WinsockArray::Error, this, &WebServer::Socket_Error);
    connect(sweepTimer_, &QTimer::timeout, this, &WebServer::closeExpiredAndDeliveredConnections);
    trimTimer_->setSingleShot(true);
    connect(trimTimer_, &QTimer::timeout, this, &WebServer::giveBackFreedMemory);
    clock_.start();
}

WebServer::~WebServer() {
    Socket->disconnect(this);
    ConnAcceptor->disconnect(this);
    connections_.clear();
    if (probeDescriptor_ >= 0) ::close(probeDescriptor_);
}

QString WebServer::LocalIp() const {
    return localAddress_.address();
}

bool WebServer::Online() const {
    return ConnAcceptor->State() == winsock::sckListening;
}

void WebServer::setOnline(bool online) {
    basic::resumeNext([&] { ConnAcceptor->Close(); });
    yieldToPendingEvents();
    if (!online) return;
    listenReportingFailure();
    yieldToPendingEvents();
}

int WebServer::Port() const {
    const int port = ConnAcceptor->LocalPort();
    return port >= 0 && port <= 65535 ? port : 0;
}

void WebServer::setPort(int port) {
    if (!portAccepted(port)) return;
    setOnline(false);
    yieldToPendingEvents();
    ConnAcceptor->setLocalPort(port);
    setOnline(true);
    yieldToPendingEvents();
}

void WebServer::choosePort(int port) {
    if (portAccepted(port)) ConnAcceptor->setLocalPort(port);
}

bool WebServer::portAccepted(int port) {
    if (port >= 0 && port <= 65535) return true;
    Q_EMIT ListenFailed(winsock::sckInvalidArg,
                        QStringLiteral("Invalid port number: %1").arg(port));
    return false;
}

void WebServer::setPath(const QString &folder) {
    responses_.setRootFolder(withTrailingSlash(folder));
}

void WebServer::setVideoSpyPath(const QString &folder) {
    routeSettings_.rightsFolder = withTrailingSlash(folder);
}

QByteArray WebServer::LoadFile(const QString &Page, const QString &RemoteIP) const {
    return responses_.LoadFile(Page, RemoteIP);
}

QByteArray WebServer::SendHTML(const QString &Content, const QString &Title) const {
    return responses_.SendHTML(Content, Title);
}

QByteArray WebServer::SendWML(const QString &Content, const QString &Title) const {
    return responses_.SendWML(Content, Title);
}

QByteArray WebServer::BuildHeader(int16_t ResponseCode) const {
    return responses_.BuildHeader(ResponseCode);
}

QByteArray WebServer::BuildHeaderContentType(int16_t ResponseCode,
                                             const QString &ContentType) const {
    return responses_.BuildHeaderContentType(ResponseCode, ContentType);
}

bool WebServer::ExternalSend(int16_t Index, const QByteArray &Data) {
    // Element 0 is the array's template: it never carries a connection and is never unloaded.
    if (Index <= 0) return false;
    if (!Socket->isLoaded(Index)) {
        // The answer the index was kept for has come: the index may carry a new connection.
        releaseReservation(Index);
        return false;
    }
    Winsock &element = (*Socket)[Index];
    if (Connection *connection = connectionAt(Index)) connection->hostAnswerDueMs = 0;
    if (isOpenOrConnected(element)) {
        sendOn(Index, Data);
        return true;
    }
    // The connection has gone; it leaves the count here, so a connection limit is not held
    // back by answers that came too late.
    releaseFromCount(Index);
    unloadElement(Index, &element);
    return false;
}

QString WebServer::GetHeader(int16_t Index) const {
    if (Index <= 0 || !Socket->isLoaded(Index)) return QString();
    Winsock &element = (*Socket)[Index];
    return isOpenOrConnected(element) ? element.Tag() : QString();
}

RouteDecision WebServer::routeRequest(const QByteArray &raw, const QString &remoteIp) const {
    const RequestOrigin origin{remoteIp, connectionCount_, [this] { return LocalIp(); },
                               answerMemory()};
    return router_.route(raw, origin);
}

void WebServer::ConnAcceptor_ConnectionRequest(int requestId) {
    // A request that is not accepted is closed by the listener: the client learns at once.
    if ((maxConnections_ == 0 || connectionCount_ < maxConnections_) &&
        (!isFull() || dropOldestIdleConnection()))
        acceptOn(chooseFreeIndex(), requestId);
    if (ConnAcceptor->State() != winsock::sckListening) relisten();
}

bool WebServer::isFull() const {
    return connectionCount_ >= LargestConnectionIndex || descriptorsRunShort();
}

bool WebServer::descriptorsRunShort() const {
    // Every connection takes a descriptor; with few connections there is no shortage to fear,
    // and the look costs two system calls.
    if (connectionCount_ < (descriptorLimit_ - DescriptorReserve) / 4) return false;
    // Descriptors are handed out lowest first: the lowest free one tells how full the table is.
    const int lowestFree = ::fcntl(probeDescriptor_, F_DUPFD_CLOEXEC, 0);
    if (lowestFree < 0) return errno == EMFILE;
    ::close(lowestFree);
    return lowestFree >= descriptorLimit_ - DescriptorReserve;
}

bool WebServer::dropOldestIdleConnection() {
    if (idleByAge_.empty()) return false;
    endConnection(idleByAge_.begin()->second);
    return true;
}

int WebServer::chooseFreeIndex() {
    // The highest free index up to the count, else the first free one above it. Indices above
    // the highest loaded element are all free and the others are kept in a set, so the choice
    // costs the same at 2 connections as at 2000. (An element is loaded and closed only for
    // the moment between its load and its accept, so loaded elements count as in use.)
    if (connectionCount_ > 0 && connectionCount_ > highestLoaded_) return connectionCount_;
    const auto above = unloadedIndices_.upper_bound(connectionCount_);
    if (above != unloadedIndices_.begin()) return *std::prev(above);
    int index = connectionCount_ + 1;
    while (!isFreeIndex(index))
        ++index;
    return index;
}

bool WebServer::isFreeIndex(int index) const {
    if (reservedUntilMs_.count(index) != 0) return false;
    return !Socket->isLoaded(index) || (*Socket)[index].State() == winsock::sckClosed;
}

void WebServer::acceptOn(int index, int requestId) {
    if (index > LargestConnectionIndex) return;
    ++connectionCount_;
    if (!Socket->isLoaded(index)) loadElement(index);
    Winsock &element = (*Socket)[index];
    if (basic::resumeNext([&] { element.Accept(requestId); }) != 0) {
        // The peer was gone before it could be taken: nothing to count.
        --connectionCount_;
        unloadElementAt(index);
        return;
    }
    Connection &connection = connections_[index];
    connection = Connection{};
    connection.element = &element;
    connection.deadlineMs = clock_.elapsed() + connectionTimeoutMs_;
    connection.acceptOrder = ++acceptsSoFar_;
    idleByAge_.emplace(connection.acceptOrder, index);
    if (!sweepTimer_->isActive()) sweepTimer_->start(sweepIntervalMs());
    Q_EMIT ConnectionChange(connectionCount_);
}

void WebServer::Socket_DataArrival(int index, int /*bytesTotal*/) {
    Connection *connection = connectionAt(index);
    if (!connection) return;
    const QPointer<Winsock> element = connection->element;
    QByteArray piece;
    element->GetData(piece);
    // Turning the bytes into text costs more than many an answer: only for a listener.
    static const QMetaMethod requestDebug = QMetaMethod::fromSignal(&WebServer::RequestDebug);
    if (isSignalConnected(requestDebug)) Q_EMIT RequestDebug(QString::fromLatin1(piece));
    connection = connectionAt(index);
    // The host may have ended the connection in its handler; an answer under way takes no
    // second request.
    if (!connection || connection->element != element || connection->answering) return;
    QByteArray received = std::move(connection->received);
    received += piece;
    holdUnfinished(index, std::move(received));
    const qsizetype headerEnd = headerBlockEnd(connection->received, connection->searchedTo);
    if (headerEnd < 0 && connection->received.size() < LargestRequestBytes) {
        // The blank line may be split between two pieces.
        connection->searchedTo = std::max<qsizetype>(0, connection->received.size() - 3);
        keepUnfinishedWithinBudget(index);
        return;
    }
    requestArrived(index);
    if (headerEnd < 0 || headerEnd > LargestRequestBytes) {
        // However it arrived, in one piece or many, a request too large gets the same answer.
        connection->received = {};
        sendOn(index, responses_.TooLargeReply(LargestRequestBytes));
        return;
    }
    handleRequest(index, std::exchange(connection->received, {}));
}

void WebServer::holdUnfinished(int index, QByteArray received) {
    Connection &connection = connections_.at(index);
    releaseHeldBytes(connection);
    connection.received = std::move(received);
    connection.heldBytes = connection.received.capacity();
    unfinishedBytes_ += connection.heldBytes;
    if (connection.heldBytes > 0)
        holdingMost_.insert({connection.heldBytes, connection.acceptOrder, index});
}

void WebServer::releaseHeldBytes(Connection &connection) {
    // The index plays no part in the order: heldBytes and acceptOrder find the entry.
    holdingMost_.erase({connection.heldBytes, connection.acceptOrder, 0});
    unfinishedBytes_ -= connection.heldBytes;
    connection.heldBytes = 0;
}

void WebServer::keepUnfinishedWithinBudget(int index) {
    // A request that has come slowly, a piece now and then, holds little: what the budget
    // guards against is many large ones, and those go first.
    while (unfinishedBytes_ > UnfinishedRequestsBudgetBytes && !holdingMost_.empty()) {
        const HeldRequest most = *holdingMost_.begin();
        if (most.index == index && holdingMost_.size() == 1) return;
        endConnection(most.index);
        if (holdingMost_.erase(most) == 0) continue; // its bytes went with the connection
        // A connection whose element has gone already is no longer the server's to end; its
        // bytes leave the budget all the same.
        unfinishedBytes_ -= most.heldBytes;
        const auto stillHeld = connections_.find(most.index);
        if (stillHeld != connections_.end() && stillHeld->second.acceptOrder == most.acceptOrder)
            stillHeld->second.heldBytes = 0;
    }
}

AnswerMemory WebServer::answerMemory() const {
    return unreadAnswerBytes_ + AnswerPieceBytes <= UnreadAnswersBudgetBytes ? AnswerMemory::Plenty
                                                                             : AnswerMemory::Scarce;
}

void WebServer::holdAnswerBytes(Connection &connection, qsizetype bytes) {
    unreadAnswerBytes_ += bytes - connection.answerBytes;
    connection.answerBytes = bytes;
}

void WebServer::giveBackFreedMemory() {
    // Thousands of request buffers freed in a burst stay with the allocator otherwise, and the
    // process keeps its peak size long after the crowd has gone.
    freedSinceTrim_ = 0;
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void WebServer::requestArrived(int index) {
    Connection *connection = connectionAt(index);
    if (!connection) return;
    idleByAge_.erase(connection->acceptOrder);
    releaseHeldBytes(*connection);
}

void WebServer::handleRequest(int index, const QByteArray &raw) {
    const QPointer<Winsock> element = connectionAt(index)->element;
    const QString remoteIp = element->RemoteHostIP();
    RouteDecision decision = routeRequest(raw, remoteIp);
    Connection *connection = connectionAt(index);
    if (!connection || connection->element != element || !element) return;
    if (decision.isGet) element->setTag(QString::fromLatin1(raw));
    const auto socketIndex = static_cast<int16_t>(index);
    // A host that takes the event answers itself, perhaps later: until it has, or the time-out
    // has passed, the index is its.
    connection->hostAnswerDueMs =
        hostTakes(decision.action) ? clock_.elapsed() + connectionTimeoutMs_ : 0;
    switch (decision.action) {
    case RouteDecision::Action::NoReply:
        break;
    case RouteDecision::Action::Reply:
        connection->rest = std::move(decision.rest);
        sendOn(index, decision.reply);
        break;
    case RouteDecision::Action::Execute:
        Q_EMIT Execute(socketIndex, remoteIp, decision.reference, decision.parameter,
                       decision.secure);
        break;
    case RouteDecision::Action::ExecuteV2:
        Q_EMIT ExecuteV2(socketIndex, decision.serverName, remoteIp, decision.reference,
                         decision.parameter, decision.secure);
        break;
    case RouteDecision::Action::VideoSpy:
        Q_EMIT VideoSpy(socketIndex, decision.serverName, remoteIp, decision.reference,
                        decision.parameter, decision.secure, decision.username, decision.password);
        break;
    case RouteDecision::Action::Filter:
        Q_EMIT Filter(socketIndex, decision.serverName, remoteIp, decision.path, decision.secure);
        break;
    }
}

bool WebServer::hostTakes(RouteDecision::Action action) const {
    static const QMetaMethod execute = QMetaMethod::fromSignal(&WebServer::Execute);
    static const QMetaMethod executeV2 = QMetaMethod::fromSignal(&WebServer::ExecuteV2);
    static const QMetaMethod videoSpy = QMetaMethod::fromSignal(&WebServer::VideoSpy);
    static const QMetaMethod filter = QMetaMethod::fromSignal(&WebServer::Filter);
    switch (action) {
    case RouteDecision::Action::Execute:
        return isSignalConnected(execute);
    case RouteDecision::Action::ExecuteV2:
        return isSignalConnected(executeV2);
    case RouteDecision::Action::VideoSpy:
        return isSignalConnected(videoSpy);
    case RouteDecision::Action::Filter:
        return isSignalConnected(filter);
    default:
        return false;
    }
}

void WebServer::sendOn(int index, const QByteArray &data) {
    Connection *connection = connectionAt(index);
    if (!connection || !connection->element) return;
    Winsock &element = *connection->element;
    basic::resumeNext([&] { element.SendData(data); });
    connection->answering = true;
    connection = connectionAt(index); // a failing send may have ended it
    if (!connection) return;
    connection->undeliveredBytes = element.BytesUndelivered();
    // What the system has not taken is kept in the bytes handed over, whole, until all of it
    // has gone.
    holdAnswerBytes(*connection,
                    element.BytesToSend() > 0 ? connection->answerBytes + data.size() : 0);
    connection->deadlineMs = clock_.elapsed() + connectionTimeoutMs_;
}

void WebServer::Socket_SendComplete(int index) {
    Connection *connection = connectionAt(index);
    if (connection) holdAnswerBytes(*connection, 0);
    if (connection && connection->rest)
        sendNextPiece(index);
    else
        finishAnswer(index);
}

void WebServer::sendNextPiece(int index) {
    Connection *connection = connectionAt(index);
    // Read only now that the last piece has gone: a slow client holds one piece, not its file.
    const QByteArray piece = connection->rest->nextPiece(answerPieceBytes(answerMemory()));
    if (piece.isEmpty()) {
        // The whole file has gone, or reading it failed: either way the answer ends here, and
        // a client told the length sees an answer cut short.
        connection->rest.reset();
        finishAnswer(index);
        return;
    }
    sendOn(index, piece);
}

void WebServer::finishAnswer(int index) {
    Connection *connection = connectionAt(index);
    if (!connection) return;
    Winsock &element = *connection->element;
    connection->undeliveredBytes = element.BytesUndelivered();
    if (connection->undeliveredBytes == 0) {
        endConnection(index);
        return;
    }
    // The client learns of the end as soon as it has read all; the connection waits for that.
    element.EndSending();
    connection->delivering = true;
    connection->deadlineMs = clock_.elapsed() + patienceMs(*connection);
}

void WebServer::Socket_Close(int index) {
    // A client that has stopped sending after its request still reads the answer under way;
    // one that has gone makes the next piece fail.
    const Connection *connection = connectionAt(index);
    if (connection && connection->rest) return;
    endConnection(index);
}

void WebServer::Socket_Error(int index, int /*number*/, const QString & /*description*/) {
    // A failed send may mean the network has changed under the server.
    localAddress_.forget();
    endConnection(index);
}

void WebServer::endConnection(int index) {
    const Connection *connection = connectionAt(index);
    if (!connection) return;
    const Winsock *element = connection->element;
    releaseFromCount(index);
    unloadElement(index, element);
}

void WebServer::closeExpiredAndDeliveredConnections() {
    const qint64 nowMs = clock_.elapsed();
    std::vector<std::pair<int, const Winsock *>> expired;
    for (const auto &[index, connection] : connections_)
        if (connection.element &&
            (connection.deadlineMs <= nowMs ||
             (connection.delivering && connection.element->BytesUndelivered() == 0)))
            expired.emplace_back(index, connection.element);
    // Closing raises ConnectionChange, and the host may open or end connections in its handler.
    for (const auto &[index, element] : expired)
        connectionExpiredOrDelivered(index, element);
    releaseExpiredReservations();
    if (connections_.empty() && reservedUntilMs_.empty()) sweepTimer_->stop();
}

int WebServer::sweepIntervalMs() const {
    return std::clamp(connectionTimeoutMs_ / 4, 10, 1000);
}

int WebServer::patienceMs(const Connection &connection) const {
    return connection.delivering ? std::min(connectionTimeoutMs_, DeliveryPatienceMs)
                                 : connectionTimeoutMs_;
}

void WebServer::connectionExpiredOrDelivered(int index, const Winsock *element) {
    Connection *connection = connectionAt(index);
    if (!connection || connection->element != element) return;
    if (connection->answering) {
        // A slow reader is not an idle one: the clock starts again while the answer moves.
        const qint64 undelivered = connection->element->BytesUndelivered();
        if (undelivered > 0 && undelivered < connection->undeliveredBytes) {
            connection->undeliveredBytes = undelivered;
            connection->deadlineMs = clock_.elapsed() + patienceMs(*connection);
            return;
        }
    }
    releaseFromCount(index);
    unloadElement(index, element);
}

void WebServer::releaseFromCount(int index) {
    Connection *connection = connectionAt(index);
    if (!connection || !connection->counted) return;
    connection->counted = false;
    if (connectionCount_ > 0) --connectionCount_;
    Q_EMIT ConnectionChange(connectionCount_);
}

void WebServer::releaseReservation(int index) {
    if (reservedUntilMs_.erase(index) != 0) unloadedIndices_.insert(index);
}

void WebServer::releaseExpiredReservations() {
    const qint64 nowMs = clock_.elapsed();
    std::erase_if(reservedUntilMs_, [&](const auto &reserved) {
        if (reserved.second > nowMs) return false;
        unloadedIndices_.insert(reserved.first);
        return true;
    });
}

void WebServer::unloadElement(int index, const Winsock *element) {
    // Another connection may have taken the index while events ran.
    const Connection *connection = connectionAt(index);
    if (!connection || connection->element != element) return;
    unloadElementAt(index);
}

void WebServer::loadElement(int index) {
    Socket->Load(index);
    unloadedIndices_.erase(index);
    for (int skipped = highestLoaded_ + 1; skipped < index; ++skipped)
        unloadedIndices_.insert(skipped);
    highestLoaded_ = std::max(highestLoaded_, index);
}

void WebServer::unloadElementAt(int index) {
    const auto found = connections_.find(index);
    qint64 hostAnswerDueMs = 0;
    if (found != connections_.end()) {
        hostAnswerDueMs = found->second.hostAnswerDueMs;
        idleByAge_.erase(found->second.acceptOrder);
        freedSinceTrim_ += found->second.received.capacity() + found->second.answerBytes;
        releaseHeldBytes(found->second);
        holdAnswerBytes(found->second, 0);
        connections_.erase(found);
    }
    Socket->Unload(index);
    if (hostAnswerDueMs > clock_.elapsed()) {
        // Given to a new connection now, the index would carry the host's late answer to a
        // client that asked for something else. A host that never answers frees it by the
        // time-out.
        reservedUntilMs_[index] = hostAnswerDueMs;
        if (!sweepTimer_->isActive()) sweepTimer_->start(sweepIntervalMs());
    } else if (index > 0) {
        unloadedIndices_.insert(index);
    }
    if ((freedSinceTrim_ >= TrimAfterFreedBytes || (connections_.empty() && freedSinceTrim_ > 0)) &&
        !trimTimer_->isActive())
        trimTimer_->start(TrimDelayMs);
}

void WebServer::relisten() {
    basic::resumeNext([&] { ConnAcceptor->Close(); });
    yieldToPendingEvents();
    listenReportingFailure();
}

void WebServer::listenReportingFailure() {
    try {
        ConnAcceptor->Listen();
    } catch (const basic::RuntimeError &error) {
        Q_EMIT ListenFailed(error.number(), error.description());
    }
}

WebServer::Connection *WebServer::connectionAt(int index) {
    const auto found = connections_.find(index);
    return found == connections_.end() || !found->second.element ? nullptr : &found->second;
}

const WebServer::Connection *WebServer::connectionAt(int index) const {
    const auto found = connections_.find(index);
    return found == connections_.end() || !found->second.element ? nullptr : &found->second;
}

void WebServer::yieldToPendingEvents() {
    // Other events run inside the yield, and those may want to yield in turn: nesting without
    // end would overflow the stack. One level is enough to keep everything else moving.
    if (yielding_) return;
    yielding_ = true;
    QCoreApplication::processEvents();
    yielding_ = false;
}

} // namespace webserver
