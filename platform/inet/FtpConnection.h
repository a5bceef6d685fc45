// One logged-in FTP session, the Linux stand-in for a WinINet FTP connection handle: current
// directory, directory changes, new directories, and remote files opened for writing. Calls
// return false or null on failure and leave the reason in lastError() and the server's words
// in lastResponseInfo() (InternetError.h). Everything blocks with a deadline: a reply must be
// whole within the timeout, and data must keep moving. A timeout or a reply that breaks the
// protocol ends the session; later steps report that the connection is gone. The program's
// events run through the waits when the caller asks for that (keepWaiting, and a remote
// file's own wait, FtpRemoteFile.h), so a silent server never freezes the program; a step
// cancelled there fails with ErrInternetOperationCancelled. An object a caller may let go of
// from those events must be kept by the caller until the step returns.
#pragma once

#include "platform/inet/FtpRemoteFile.h"

#include <QString>
#include <memory>
#include <optional>

namespace inet {

class FtpControlChannel;

// Who opens the data connection: the server connecting back (active, the programs' default)
// or the client connecting to a port the server names (passive, for firewalls and NAT).
enum class FtpMode { Active, Passive };

class FtpConnection {
public:
    static constexpr std::uint16_t DefaultPort = 21;
    static constexpr int DefaultTimeoutMs = 30000;

    // Connects and logs in; port 0 means the FTP default port, an empty user name logs in as
    // "anonymous". timeoutMs bounds every wait of the session; keepWaiting, when given, runs
    // the program's events through each of them and cancels the step when it answers false.
    // Null on failure.
    static std::unique_ptr<FtpConnection> open(const QString &server, std::uint16_t port,
                                               const QString &user, const QString &password,
                                               FtpMode mode, int timeoutMs = DefaultTimeoutMs,
                                               KeepWaiting keepWaiting = {});
    ~FtpConnection();
    FtpConnection(const FtpConnection &) = delete;
    FtpConnection &operator=(const FtpConnection &) = delete;

    std::optional<QString> currentDirectory();
    bool setCurrentDirectory(const QString &directory);
    bool createDirectory(const QString &directory);

    // Starts a binary upload of name (relative to the current directory); the file exists on
    // the server from this moment. One remote file at a time.
    std::unique_ptr<FtpRemoteFile> openFileForWriting(const QString &name);

    // Ends the session. A remote file still open on it fails its next write.
    void close();
    // False once the session has been closed or lost.
    bool isOpen() const;

    // The numeric local address the session left from, to tell which link carried it.
    QString localHost() const { return localHost_; }

private:
    FtpConnection(std::shared_ptr<FtpControlChannel> control, FtpMode mode);
    bool logIn(const QString &user, const QString &password);
    // True, with the error left, while a remote file holds the control connection.
    bool refuseDuringTransfer() const;
    bool requireReply(const std::string &line, int firstDigit);
    std::unique_ptr<SocketChannel> openDataChannel(const std::string &storeCommand);
    std::unique_ptr<SocketChannel> openActiveData(const std::string &storeCommand);
    std::unique_ptr<SocketChannel> openPassiveData(const std::string &storeCommand);
    bool startStore(const std::string &storeCommand);

    std::shared_ptr<FtpControlChannel> control_;
    FtpMode mode_;
    bool binaryTypeSet_ = false;
    QString localHost_;
};

} // namespace inet
