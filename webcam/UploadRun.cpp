#include "webcam/UploadRun.h"

#include "common/ftpserverlist/FtpServerList.h"
#include "common/languageroutines/Languageroutines.h"
#include "controls/ftptransfer/FTPTransfer.h"
#include "webcam/WebcamSettings.h"

#include <QPointer>

namespace webcam {

namespace {

using languageroutines::TranslateText;

// Connects to the entry; true when the control holds a connection afterwards.
bool connectTo(FTPTransfer &engine, const ftpserverlist::FtpServerEntry &entry) {
    engine.setURL(entry.Address);
    // The control's port is 16 bits as its interface has it; 1 to 65535 pass through it
    // unchanged, 0 is the FTP default.
    engine.setPort(static_cast<std::int16_t>(*entry.Port));
    engine.setUsername(entry.Login);
    engine.setPassword(*entry.Password);
    engine.setDirectory(entry.Directory);
    bool connected = false;
    QObject watcher;
    QObject::connect(&engine, &FTPTransfer::Connected, &watcher, [&] { connected = true; });
    QObject::connect(&engine, &FTPTransfer::ConnectionFailed, &watcher, [&] { connected = false; });
    engine.Connect();
    return connected;
}

// Sends the file on the connection the control holds; true when the server took it whole.
bool sendTo(FTPTransfer &engine, const QString &fileName) {
    bool transfered = false;
    QObject watcher;
    QObject::connect(&engine, &FTPTransfer::Transfered, &watcher, [&] { transfered = true; });
    engine.SendFile(fileName, fileName);
    return transfered;
}

QString entryText(const QString &what, int number, const QString &detail) {
    return TranslateText(what) + QStringLiteral(" %1 (%2)").arg(number).arg(detail);
}

} // namespace

UploadOutcome UploadToServers(FTPTransfer &engine, const QString &fileName,
                              const std::function<void(const QString &)> &showStatus,
                              const std::function<bool()> &windowClosing) {
    const QPointer<FTPTransfer> alive(&engine);
    const auto ended = [&] { return !alive || windowClosing(); };
    UploadOutcome outcome;
    const auto failed = [&](const QString &text) {
        showStatus(text);
        outcome.failure = text;
    };
    for (const ftpserverlist::FtpServerEntry &entry :
         ftpserverlist::ReadFtpServerList(WebcamApplication)) {
        if (const QString reason = entry.unusableReason(); !reason.isEmpty()) {
            failed(entryText(QStringLiteral("Server skipped:"), entry.Number, reason));
            continue;
        }
        const bool connected = connectTo(engine, entry);
        if (ended()) return {false, outcome.failure};
        if (!connected) {
            failed(entryText(QStringLiteral("Server skipped:"), entry.Number, entry.Address));
            continue;
        }
        const bool sent = sendTo(engine, fileName);
        if (ended()) return {false, outcome.failure};
        if (!sent)
            failed(entryText(QStringLiteral("Transfer failed:"), entry.Number, entry.Address));
    }
    return outcome;
}

} // namespace webcam
