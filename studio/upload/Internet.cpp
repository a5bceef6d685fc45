#include "studio/upload/Internet.h"

#include "platform/basic/EndRequest.h"
#include "platform/dialup/DialUp.h"
#include "platform/inet/BlockReader.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/TransferPacer.h"

#include <QCoreApplication>
#include <QFile>

namespace studio::Internet {

QString UploadProgressText;
std::int16_t UploadPercent = 0;
std::shared_ptr<inet::FtpConnection> FtpConnection;
std::unique_ptr<inet::FtpRemoteFile> FtpRemoteFile;
inet::FtpMode FtpConnectMode = inet::FtpMode::Active;

namespace {

constexpr qint64 BlockBytes = 100;

// The local address of the last connection made, to know which link it used; empty until a
// connection has been made.
QString lastConnectionLocalHost;

// How many times a session has been let go: a wait that sees the count change was cancelled.
std::uint64_t disconnects = 0;

void letPendingEventsRun() {
    QCoreApplication::processEvents();
}

// A silent server must not freeze the studio for the session's timeout, nor hold its end.
inet::KeepWaiting keepWaitingUntilDisconnect() {
    return [generation = disconnects] {
        letPendingEventsRun();
        return disconnects == generation && !basic::endRequested();
    };
}

QString progressText(qint64 sent, qint64 size) {
    return QStringLiteral("Transfering: ") + QString::number(sent) + QStringLiteral(" bytes  of") +
           QString::number(size) + QStringLiteral(" bytes");
}

bool failedRead(const QFile &local) {
    UploadProgressText = QStringLiteral("Error:Cannot read the local file ") + local.fileName() +
                         QStringLiteral(": ") + local.errorString();
    FtpRemoteFile.reset();
    return false;
}

bool failedWrite() {
    ShowInternetError(inet::lastError());
    FtpRemoteFile.reset();
    return false;
}

} // namespace

void FtpConnect(const QString &server, std::int16_t port, const QString &user,
                const QString &password) {
    UploadProgressText = QStringLiteral("Connecting...");
    letPendingEventsRun();
    FtpConnection.reset();
    lastConnectionLocalHost.clear();
    const std::uint64_t generation = disconnects;
    std::shared_ptr<inet::FtpConnection> opened = inet::FtpConnection::open(
        server, static_cast<std::uint16_t>(port), user, password, FtpConnectMode,
        inet::FtpConnection::DefaultTimeoutMs, keepWaitingUntilDisconnect());
    std::uint32_t error = inet::lastError();
    // A Disconnect while the session opened stands, however far the opening got.
    if (opened && disconnects != generation) {
        opened.reset();
        error = inet::ErrInternetOperationCancelled;
    }
    FtpConnection = std::move(opened);
    if (FtpConnection) {
        lastConnectionLocalHost = FtpConnection->localHost();
        UploadProgressText = QStringLiteral("Connected");
        letPendingEventsRun();
        return;
    }
    UploadProgressText = QStringLiteral("Cannot connect to FTP Server");
    letPendingEventsRun();
    ShowInternetError(error);
}

bool FtpUploadFile(const QString &localPath, const QString &remoteName) {
    // The local file comes first: one that cannot be read must not leave an empty file on
    // the server behind a success message.
    QFile local(localPath);
    if (!local.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        UploadProgressText = QStringLiteral("Error:Cannot open the local file ") + localPath +
                             QStringLiteral(": ") + local.errorString();
        return false;
    }
    if (!FtpConnection) {
        ShowInternetError(inet::ErrInternetIncorrectHandleState);
        return false;
    }
    const std::shared_ptr<inet::FtpConnection> connection = FtpConnection;
    FtpRemoteFile = connection->openFileForWriting(remoteName);
    if (!FtpRemoteFile) {
        ShowInternetError(inet::lastError());
        return false;
    }
    const qint64 size = local.size();
    qint64 sent = 0;
    inet::BlockReader blocks(local);
    inet::TransferPacer pacer;
    // The text is read only while events run; it is built then, not for every block.
    const auto showProgressAndLetEventsRun = [&] {
        if (sent > 0) UploadProgressText = progressText(sent, size);
        pacer.letEventsRun();
    };
    FtpRemoteFile->setWhileWaiting(showProgressAndLetEventsRun);
    for (qint64 k = 0; k < size / BlockBytes; ++k) {
        const char *block = blocks.next(BlockBytes);
        if (!block) return failedRead(local);
        // The remote file may have been closed by a Cancel while events ran.
        if (!FtpRemoteFile || !FtpRemoteFile->write(block, BlockBytes)) return failedWrite();
        if (pacer.eventsDue()) showProgressAndLetEventsRun();
        sent += BlockBytes;
        // 64-bit arithmetic: sent x 100 overflows 32 bits from about 21 MB on.
        UploadPercent = static_cast<std::int16_t>(sent * 100 / size);
    }
    if (sent > 0) UploadProgressText = progressText(sent, size);
    const qint64 rest = size % BlockBytes;
    const char *block = blocks.next(rest);
    if (!block) return failedRead(local);
    if (!FtpRemoteFile || !FtpRemoteFile->write(block, static_cast<std::size_t>(rest)))
        return failedWrite();
    local.close();
    // Only the server's confirmation makes the upload a success.
    if (!FtpRemoteFile->close()) return failedWrite();
    FtpRemoteFile.reset();
    UploadPercent = 100;
    UploadProgressText = QStringLiteral("File Transfered.");
    return true;
}

void FtpDisconnect() {
    UploadProgressText = QStringLiteral("FTP Connection Closed.");
    ++disconnects;
    // A step under way still holds the session: closing it is what ends that step's wait.
    if (FtpConnection) FtpConnection->close();
    FtpConnection.reset();
}

void ShowInternetError(std::uint32_t code) {
    UploadProgressText = QStringLiteral("Error:") + inet::errorDescription(code);
}

void HangUpDialUp() {
    if (lastConnectionLocalHost.isEmpty()) {
        dialup::hangUpAll();
        return;
    }
    const QString link = dialup::linkCarrying(lastConnectionLocalHost);
    if (!link.isEmpty()) dialup::hangUp(link);
}

} // namespace studio::Internet
