#include "controls/ftptransfer/FTPTransfer.h"

#include "platform/basic/Numeric.h"
#include "platform/inet/BlockReader.h"
#include "platform/inet/FtpConnection.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/TransferPacer.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <limits>

namespace {

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// The directory to enter: Directory is always taken relative to the login directory.
QString directoryTarget(const QString &current, const QString &directory) {
    if (!current.endsWith(QLatin1Char('/')) && !directory.startsWith(QLatin1Char('/')))
        return current + QLatin1Char('/') + directory;
    return current + directory;
}

// Servers report "//www" as "/www" and "/www/" as "/www": the same folder must not count
// as a failed change.
QString comparablePath(QString path) {
    static const QRegularExpression repeatedSlashes(QStringLiteral("/{2,}"));
    path.replace(repeatedSlashes, QStringLiteral("/"));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

std::int32_t eventBytes(qint64 bytes) {
    return static_cast<std::int32_t>(
        std::min<qint64>(bytes, std::numeric_limits<std::int32_t>::max()));
}

const com::MemberTable<FTPTransfer> &memberTable() {
    using Control = FTPTransfer;
    static const auto table =
        com::MemberTable<Control>()
            .property(
                Control::DispURL, [](Control &c) { return QVariant(c.URL()); },
                [](Control &c, const QVariant &v) { c.setURL(v.toString()); })
            .property(
                Control::DispPort, [](Control &c) { return QVariant(c.Port()); },
                [](Control &c, const QVariant &v) {
                    c.setPort(basic::toInt16(basic::numericValue(v.toString())));
                })
            .property(
                Control::DispUsername, [](Control &c) { return QVariant(c.Username()); },
                [](Control &c, const QVariant &v) { c.setUsername(v.toString()); })
            .property(
                Control::DispPassword, [](Control &c) { return QVariant(c.Password()); },
                [](Control &c, const QVariant &v) { c.setPassword(v.toString()); })
            .property(
                Control::DispDirectory, [](Control &c) { return QVariant(c.Directory()); },
                [](Control &c, const QVariant &v) { c.setDirectory(v.toString()); })
            .method(Control::DispDisconnect, &Control::Disconnect)
            .method(Control::DispConnect, &Control::Connect)
            .method(Control::DispSendFile, 2, [](Control &c, QVariantList &arguments) {
                c.SendFile(arguments[0].toString(), arguments[1].toString());
                return QVariant();
            });
    return table;
}

} // namespace

FTPTransfer::FTPTransfer(QWidget *parent)
    : QWidget(parent) {
    setFixedSize(SizePixels, SizePixels);
    // The control works unseen; it has nothing to show the user at run time.
    hide();
}

FTPTransfer::~FTPTransfer() = default;

QVariant FTPTransfer::invoke(com::DispId member, com::InvokeKind kind, QVariantList &arguments) {
    return memberTable().invoke(*this, member, kind, arguments);
}

void FTPTransfer::RaiseWininetError(std::uint32_t errorCode) {
    Q_EMIT Error(inet::errorDescription(errorCode));
}

void FTPTransfer::Disconnect() {
    ++disconnects_;
    // A step under way still holds the session: closing it is what ends that step's wait.
    if (connection_) connection_->close();
    connection_.reset();
    Q_EMIT Disconnected();
}

inet::KeepWaiting FTPTransfer::keepWaitingUntilDisconnect() {
    return [self = QPointer<FTPTransfer>(this), generation = disconnects_] {
        letPendingEventsRun();
        return self && self->disconnects_ == generation;
    };
}

void FTPTransfer::Connect() {
    QPointer<FTPTransfer> self(this);
    Q_EMIT Connecting();
    if (!self) return;
    connection_.reset();
    const std::uint64_t generation = disconnects_;
    std::shared_ptr<inet::FtpConnection> opened = inet::FtpConnection::open(
        url_, static_cast<std::uint16_t>(port_), username_, password_, inet::FtpMode::Active,
        inet::FtpConnection::DefaultTimeoutMs, keepWaitingUntilDisconnect());
    std::uint32_t connectError = inet::lastError();
    if (!self) return;
    // A Disconnect while the session opened stands, however far the opening got.
    if (opened && disconnects_ != generation) {
        opened.reset();
        connectError = inet::ErrInternetOperationCancelled;
    }
    connection_ = std::move(opened);
    // A directory that cannot be entered ends the connection: the host would otherwise upload
    // into the login folder believing it is somewhere else.
    const bool connected = connection_ != nullptr;
    // The directory steps run and report also after a failed connection, as hosts know them.
    const bool directoryEntered = directory_.isEmpty() || enterDirectory();
    const bool usable = connected && directoryEntered;
    if (!self) return;
    if (usable && connection_) {
        Q_EMIT Connected();
        if (self) letPendingEventsRun();
        return;
    }
    connection_.reset();
    Q_EMIT ConnectionFailed();
    if (!self) return;
    letPendingEventsRun();
    // A refused directory has had its own Error; a failed connection gets the platform's.
    if (self && !connected) RaiseWininetError(connectError);
}

// Without a connection every step fails: the directory reads as "" and the check reports 903.
bool FTPTransfer::enterDirectory() {
    QPointer<FTPTransfer> self(this);
    const std::shared_ptr<inet::FtpConnection> connection = connection_;
    const bool connected = connection != nullptr;
    // A host that disconnects from a Status handler, or while a step waits, ends the steps
    // without a stray error.
    const auto dropped = [&] { return !self || (connected && !connection_); };
    const QString current =
        connected ? connection->currentDirectory().value_or(QString()) : QString();
    if (dropped()) return false;
    Q_EMIT Status(QStringLiteral("Getting FTP Directory..."));
    if (dropped()) return false;
    const QString target = directoryTarget(current, directory_);
    const bool changed = connected && connection->setCurrentDirectory(target);
    if (dropped()) return false;
    Q_EMIT Status(QStringLiteral("Set FTP Directory ") + target + QStringLiteral(" ..."));
    if (dropped()) return false;
    const auto now = connected ? connection->currentDirectory() : std::nullopt;
    if (dropped()) return false;
    if (!changed || !now || comparablePath(*now) != comparablePath(target)) {
        Q_EMIT Error(QStringLiteral("903: Error changing directory."));
        return false;
    }
    Q_EMIT Status(QStringLiteral("Current FTP Directory ") + target + QStringLiteral(" ..."));
    return true;
}

void FTPTransfer::SendFile(const QString &LocalFile, const QString &Remotefile) {
    QPointer<FTPTransfer> self(this);
    // The local file is opened first: a file that cannot be read must not leave an empty
    // file on the server.
    QFile local(LocalFile);
    if (!local.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        Q_EMIT Error(QStringLiteral("Cannot open local file ") + LocalFile + QStringLiteral(": ") +
                     local.errorString());
        return;
    }
    if (!connection_) {
        RaiseWininetError(inet::ErrInternetIncorrectHandleState);
        return;
    }
    const std::shared_ptr<inet::FtpConnection> connection = connection_;
    auto remote = connection->openFileForWriting(Remotefile);
    if (!self) return;
    if (!remote) {
        RaiseWininetError(inet::lastError());
        return;
    }
    const qint64 length = local.size();
    qint64 sent = 0;
    inet::BlockReader blocks(local);
    inet::TransferPacer pacer;
    // A slow server keeps the host responsive too, and a Disconnect from it ends the wait.
    remote->setWhileWaiting([&pacer] { pacer.letEventsRun(); });
    auto failed = [&](const QString &description) {
        // The host may have gone while the transfer waited.
        if (!self) return;
        Q_EMIT Error(description);
        remote->close();
        local.close();
        if (self) Q_EMIT FileProcessed(LocalFile);
    };
    auto readFailed = [&] {
        failed(QStringLiteral("Cannot read local file ") + LocalFile + QStringLiteral(": ") +
               local.errorString());
    };
    for (qint64 k = 0; k < length / BlockBytes; ++k) {
        const char *block = blocks.next(BlockBytes);
        if (!block) return readFailed();
        if (!remote->write(block, BlockBytes))
            return failed(inet::errorDescription(inet::lastError()));
        pacer.blockDone();
        if (!self) return;
        sent += BlockBytes;
        Q_EMIT TransferInProgress(static_cast<std::int16_t>(sent * 100 / length), eventBytes(sent),
                                  eventBytes(length));
        if (!self) return;
    }
    const qint64 rest = length % BlockBytes;
    const char *block = blocks.next(rest);
    if (!block) return readFailed();
    if (!remote->write(block, static_cast<std::size_t>(rest)))
        return failed(inet::errorDescription(inet::lastError()));
    local.close();
    // The server's answer to the end of the data decides: a file it did not take whole is a
    // failed upload, not a finished one.
    if (!remote->close()) return failed(inet::errorDescription(inet::lastError()));
    if (!self) return;
    Q_EMIT Transfered();
    if (self) Q_EMIT FileProcessed(LocalFile);
}
