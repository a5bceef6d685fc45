#include "monitor/Internet.h"

#include "common/platformcalls/PlatformCalls.h"
#include "common/programsettings/ProgramSettings.h"
#include "monitor/MonitorSettings.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/TransferPacer.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <algorithm>

namespace monitor {

Internet::Internet(StatusSink status)
    : Beep([] { QApplication::beep(); })
    , PendingEvents([] { QCoreApplication::processEvents(); })
    , status_(std::move(status)) {}

Internet::~Internet() = default;

bool Internet::InternetOpen() {
    return true;
}

void Internet::show(const QString &text) {
    if (status_) status_(text);
}

// Both switches must agree: FTP/BEEP exactly "YES" and PREF/BEEP 1.
void Internet::FtpBeep() {
    if (ReadMonitorSetting(QStringLiteral("FTP"), QStringLiteral("BEEP"), QStringLiteral("YES")) ==
            QStringLiteral("YES") &&
        MonitorFlag(QStringLiteral("PREF"), QStringLiteral("BEEP"), QStringLiteral("0")))
        Beep();
}

void Internet::closeConnection() {
    if (connection_) connection_->close();
    connection_.reset();
}

void Internet::FtpConnect(const QString &server, std::uint16_t port, const QString &user,
                          const QString &password) {
    show(QStringLiteral("Connecting... ") + server);
    PendingEvents();
    closeConnection();
    connection_ =
        inet::FtpConnection::open(server, port, user, password, inet::FtpMode::Active, TimeoutMs);
    if (connection_) {
        show(QStringLiteral("Connected"));
        FtpBeep();
        PendingEvents();
        return;
    }
    const std::uint32_t code = inet::lastError();
    show(QStringLiteral("Cannot connect to FTP Server"));
    if (ReadMonitorSetting(QStringLiteral("FTP"), QStringLiteral("BEEP"), QStringLiteral("YES")) ==
        QStringLiteral("YES"))
        Beep();
    PendingEvents();
    ShowInternetError(code, QStringLiteral("InternetConnect"));
}

bool Internet::SetCurrentDirectory(const QString &directory) {
    return connection_ && connection_->setCurrentDirectory(directory);
}

bool Internet::FtpUploadFile(const QString &localFile, const QString &remoteFile) {
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Nothing is created on the server for a file that cannot be read: an empty remote
        // file would pass for the picture.
        show(QStringLiteral("Error: cannot read ") + localFile);
        return false;
    }
    return upload(file, file.size(), remoteFile, localFile);
}

bool Internet::FtpUploadBytes(const QByteArray &bytes, const QString &remoteFile) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return upload(buffer, bytes.size(), remoteFile, remoteFile);
}

bool Internet::failTransfer(std::unique_ptr<inet::FtpRemoteFile> &file, std::uint32_t code,
                            const QString &label) {
    transferring_ = false;
    file.reset();
    ShowInternetError(code, label);
    if (disconnectAsked_) FtpDisconnect();
    return false;
}

bool Internet::failRead(std::unique_ptr<inet::FtpRemoteFile> &file, const QString &localName) {
    transferring_ = false;
    file.reset();
    show(QStringLiteral("Error: cannot read ") + localName);
    if (disconnectAsked_) FtpDisconnect();
    return false;
}

bool Internet::upload(QIODevice &source, qint64 length, const QString &remoteFile,
                      const QString &localName) {
    if (!connection_) {
        inet::setLastError(inet::ErrInternetIncorrectHandleState);
        ShowInternetError(inet::lastError(), QStringLiteral("FtpOpenFile"));
        return false;
    }
    std::unique_ptr<inet::FtpRemoteFile> file = connection_->openFileForWriting(remoteFile);
    if (!file) {
        ShowInternetError(inet::lastError(), QStringLiteral("FtpOpenFile"));
        return false;
    }
    transferring_ = true;
    disconnectAsked_ = false;
    bytesSent_ = 0;
    // While the server is slow to take the bytes, the program's events run; a stop asked for
    // meanwhile ends the session, which the remote file notices at once and fails with.
    file->setWhileWaiting([this] {
        PendingEvents();
        if (disconnectAsked_ && connection_) connection_->close();
    });
    FtpBeep();
    const qint64 fullBlocks = length / BlockBytes;
    qint64 sent = 0;
    inet::TransferPacer pacer;
    QByteArray piece;
    for (qint64 block = 0; block < fullBlocks;) {
        // The local file is read in large pieces of whole blocks, and sent block by block.
        const qint64 blocks = std::min<qint64>(BlocksPerRead, fullBlocks - block);
        piece = source.read(blocks * BlockBytes);
        if (piece.size() != blocks * BlockBytes) return failRead(file, localName);
        for (qint64 inPiece = 0; inPiece < blocks; ++inPiece, ++block) {
            if (!file->write(piece.constData() + inPiece * BlockBytes, BlockBytes))
                return failTransfer(file, inet::lastError(), QStringLiteral("InternetWriteFile"));
            sent += BlockBytes;
            // The progress text is what the status line shows when it is next painted: it is
            // built when the pending events run, not for every block, so a large file goes out
            // at the speed of the line.
            if (!pacer.eventsDue()) continue;
            bytesSent_ = sent;
            show(QStringLiteral("Transfering:") + programsettings::SignedNumberText(sent) +
                 QStringLiteral(" bytes"));
            pacer.letEventsRun();
            // A stop asked for while events ran ends the transfer here, between two blocks.
            if (disconnectAsked_)
                return failTransfer(file, inet::ErrInternetOperationCancelled,
                                    QStringLiteral("InternetWriteFile"));
        }
    }
    const qint64 rest = length % BlockBytes;
    piece = source.read(rest);
    if (piece.size() != rest) return failRead(file, localName);
    if (!file->write(piece.constData(), static_cast<std::size_t>(rest)))
        return failTransfer(file, inet::lastError(), QStringLiteral("InternetWriteFile"));
    sent += rest;
    bytesSent_ = sent;
    show(programsettings::SignedNumberText(sent));
    // The server's verdict on the whole file: "File Transfered." only when it has every byte.
    if (!file->close())
        return failTransfer(file, inet::lastError(), QStringLiteral("InternetWriteFile"));
    transferring_ = false;
    file.reset();
    show(QStringLiteral("File Transfered."));
    return true;
}

void Internet::FtpDisconnect() {
    if (transferring_) {
        disconnectAsked_ = true;
        return;
    }
    disconnectAsked_ = false;
    closeConnection();
    show(QStringLiteral("End Transfering"));
    PendingEvents();
}

void Internet::ShowInternetError(std::uint32_t code, const QString &label) {
    Q_UNUSED(label);
    QString text = inet::errorDescription(code);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    show(QStringLiteral("Error:") + text);
}

void Internet::HangUpDialUp() {
    platformcalls::HangUpDialUp();
    FtpBeep();
}

} // namespace monitor
