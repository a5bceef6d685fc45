/*
 * Runs an FTP session by sending commands over a shared control channel and judging each answer by
 * its reply code. A session is first connected and logged in; after that, directory steps are one
 * command and one reply. An upload sets the binary type once, sets up a data connection in active
 * or passive mode, sends STOR and hands both connections to the remote file. Until that file is
 * finished, the channel's fileOpen flag makes other commands fail, because the upload's final
 * reply is still due on the same connection.
 */
#include "platform/inet/FtpConnection.h"

#include "platform/inet/FtpControlChannel.h"
#include "platform/inet/InternetError.h"

namespace inet {

namespace {

std::string commandWith(const char *verb, const QString &argument) {
    return std::string(verb) + ' ' + argument.toUtf8().toStdString();
}

// "h1,h2,h3,h4,p1,p2" of a PORT command.
std::string portArgument(const SocketAddress &address) {
    std::string host = address.numericHost();
    for (char &c : host)
        if (c == '.') c = ',';
    // The port goes out as its high and low byte: 50000 becomes 195,80, since 195 * 256 + 80 =
    // 50000.
    const std::uint16_t port = address.port();
    return host + ',' + std::to_string(port / 256) + ',' + std::to_string(port % 256);
}

} // namespace

FtpConnection::FtpConnection(std::shared_ptr<FtpControlChannel> control, FtpMode mode)
    : control_(std::move(control))
    , mode_(mode) {
    // Read once, while the socket is connected, so localHost() still answers after the session has
    // ended.
    localHost_ = QString::fromStdString(control_->localAddress().numericHost());
}

FtpConnection::~FtpConnection() {
    close();
}

std::unique_ptr<FtpConnection> FtpConnection::open(const QString &server, std::uint16_t port,
                                                   const QString &user, const QString &password,
                                                   FtpMode mode, int timeoutMs,
                                                   KeepWaiting keepWaiting) {
    // Clears the words of an earlier session, so a failed connect does not appear to come with a
    // server message.
    setLastResponseInfo({});
    auto control = std::make_shared<FtpControlChannel>();
    const std::uint32_t error =
        control->open(server.trimmed().toStdString(), port == 0 ? DefaultPort : port, timeoutMs,
                      std::move(keepWaiting));
    if (error != ErrNone) {
        setLastError(error);
        return nullptr;
    }
    std::unique_ptr<FtpConnection> connection(new FtpConnection(control, mode));
    if (!connection->logIn(user, password)) {
        // The login's error is kept across the close. Closing the channel itself sends no QUIT,
        // and the destructor that runs on return then finds nothing left to do.
        const std::uint32_t loginError = lastError();
        connection->control_->close();
        setLastError(loginError);
        return nullptr;
    }
    setLastError(ErrNone);
    return connection;
}

bool FtpConnection::logIn(const QString &user, const QString &password) {
    auto greeting = control_->readReply();
    // A server may announce a delay first, such as 120, and send its 220 later.
    while (greeting && greeting->code / 100 == 1)
        greeting = control_->readReply();
    if (!greeting) return false;
    if (greeting->code != 220) {
        setLastError(ErrInternetCannotConnect);
        return false;
    }
    const QString name = user.isEmpty() ? QStringLiteral("anonymous") : user;
    auto reply = control_->command(commandWith("USER", name));
    if (!reply) return false;
    // A server that needs no password answers USER with 230, and PASS is then skipped. Any other
    // code, such as 332, falls through to the login failure.
    if (reply->code == 331) {
        reply = control_->command(commandWith("PASS", password));
        if (!reply) return false;
    }
    if (reply->code == 230 || reply->code == 202) return true;
    setLastError(ErrInternetLoginFailure);
    return false;
}

bool FtpConnection::isOpen() const {
    return control_->isOpen();
}

void FtpConnection::close() {
    if (!control_->isOpen()) return;
    // During an upload no QUIT is sent. The channel's close also clears fileOpen, and the remote
    // file finds the channel closed at its next write.
    if (!control_->fileOpen) control_->sendQuit();
    control_->close();
}

bool FtpConnection::refuseDuringTransfer() const {
    if (control_->fileOpen) setLastError(ErrFtpTransferInProgress);
    return control_->fileOpen;
}

bool FtpConnection::requireReply(const std::string &line, int firstDigit) {
    if (refuseDuringTransfer()) return false;
    const auto reply = control_->command(line);
    if (!reply) return false;
    // Only the class of the code counts: 250 and 257 both pass for 2, while 550 fails. The reply
    // has been read in full, so a refusal leaves the session usable.
    if (reply->code / 100 != firstDigit) {
        setLastError(ErrInternetExtendedError);
        return false;
    }
    return true;
}

std::optional<QString> FtpConnection::currentDirectory() {
    if (refuseDuringTransfer()) return std::nullopt;
    const auto reply = control_->command("PWD");
    if (!reply) return std::nullopt;
    const auto directory = parseDirectoryReply(reply->text);
    if (!directory) {
        setLastError(ErrInternetExtendedError);
        return std::nullopt;
    }
    return QString::fromUtf8(*directory);
}

bool FtpConnection::setCurrentDirectory(const QString &directory) {
    return requireReply(commandWith("CWD", directory), 2);
}

bool FtpConnection::createDirectory(const QString &directory) {
    return requireReply(commandWith("MKD", directory), 2);
}

std::unique_ptr<FtpRemoteFile> FtpConnection::openFileForWriting(const QString &name) {
    // Checked first, because with the type already set the next step could be opening a listener
    // for a dead session.
    if (!control_->isOpen()) {
        setLastError(control_->closedError());
        return nullptr;
    }
    if (!binaryTypeSet_) {
        if (!requireReply("TYPE I", 2)) return nullptr;
        // Set only after the server agreed, so a refused TYPE is tried again at the next upload.
        binaryTypeSet_ = true;
    }
    auto data = openDataChannel(commandWith("STOR", name));
    if (!data) return nullptr;
    control_->fileOpen = true;
    return std::make_unique<FtpRemoteFile>(control_, std::move(data));
}

std::unique_ptr<SocketChannel> FtpConnection::openDataChannel(const std::string &storeCommand) {
    // Refused before any data connection is set up for it.
    if (FtpControlChannel::holdsLineBreak(storeCommand)) {
        setLastError(ErrInvalidParameter);
        return nullptr;
    }
    if (refuseDuringTransfer()) return nullptr;
    return mode_ == FtpMode::Active ? openActiveData(storeCommand) : openPassiveData(storeCommand);
}

bool FtpConnection::startStore(const std::string &storeCommand) {
    // Lets a 1xx reply such as 150 through. The final reply stays unread here; the remote file
    // collects it when it closes.
    const auto reply = control_->command(storeCommand, true);
    if (!reply) return false;
    if (reply->code / 100 != 1) {
        setLastError(ErrInternetExtendedError);
        return false;
    }
    return true;
}

std::unique_ptr<SocketChannel> FtpConnection::openActiveData(const std::string &storeCommand) {
    auto listener = std::make_unique<SocketChannel>();
    listener->setWaitHook(control_->keepWaiting());
    const SocketAddress local = control_->localAddress();
    std::uint32_t error = listener->listenOn(local);
    if (error != ErrNone) {
        setLastError(error);
        return nullptr;
    }
    const SocketAddress listening = listener->localAddress();
    const std::string portCommand =
        listening.isIpv6()
            ? "EPRT |2|" + listening.numericHost() + '|' + std::to_string(listening.port()) + '|'
            : "PORT " + portArgument(listening);
    // The listener is already waiting when its address is announced, and the server's connection
    // is accepted only after it has taken on STOR.
    if (!requireReply(portCommand, 2) || !startStore(storeCommand)) return nullptr;
    auto data = listener->acceptFrom(control_->peerAddress(), control_->timeoutMs(), error);
    // The server has taken the upload on; without its data connection the session's next
    // reply is unknown.
    if (!data) control_->abandon(error);
    return data;
}

std::unique_ptr<SocketChannel> FtpConnection::openPassiveData(const std::string &storeCommand) {
    const SocketAddress server = control_->peerAddress();
    const auto reply = control_->command(server.isIpv6() ? "EPSV" : "PASV");
    if (!reply) return nullptr;
    const auto port = parsePassivePort(reply->text);
    if (!port) {
        setLastError(ErrInternetExtendedError);
        return nullptr;
    }
    // The data connection goes to the host we are logged in to, whatever address the reply
    // names: a reply naming another host would turn us into a proxy for the server.
    SocketAddress target = server;
    target.setPort(*port);
    auto data = std::make_unique<SocketChannel>();
    data->setWaitHook(control_->keepWaiting());
    const std::uint32_t error = data->connectTo(target, control_->timeoutMs());
    // A timeout or a cancel ends the whole session; another connect error, such as a refused port,
    // fails only this upload.
    if (error == ErrInternetTimeout || error == ErrInternetOperationCancelled)
        control_->abandon(error);
    if (error != ErrNone) {
        setLastError(error);
        return nullptr;
    }
    // STOR goes out only once the data connection stands, so a failed connect starts no file on
    // the server.
    if (!startStore(storeCommand)) return nullptr;
    return data;
}

} // namespace inet
