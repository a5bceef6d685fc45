#include "studio/upload/Internet.h"

#include "platform/dialup/DialUp.h"
#include "platform/inet/BlockReader.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/TransferPacer.h"

#include <QCoreApplication>
#include <QFile>

namespace studio::Internet {

QString UploadProgressText;
std::int16_t UploadPercent = 0;
std::unique_ptr<inet::FtpConnection> FtpConnection;
std::unique_ptr<inet::FtpRemoteFile> FtpRemoteFile;
inet::FtpMode FtpConnectMode = inet::FtpMode::Active;

namespace {

constexpr qint64 BlockBytes = 100;

// The local address of the last connection made, to know which link it used; empty until a
// connection has been made.
QString lastConnectionLocalHost;

void letPendingEventsRun() {
    QCoreApplication::processEvents();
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
    FtpConnection = inet::FtpConnection::open(server, static_cast<std::uint16_t>(port), user,
                                              password, FtpConnectMode);
    const std::uint32_t error = inet::lastError();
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
    FtpRemoteFile = FtpConnection->openFileForWriting(remoteName);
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
