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

} // namespace

bool UploadToServers(FTPTransfer &engine, const QString &fileName,
                     const std::function<void(const QString &)> &showStatus,
                     const std::function<bool()> &windowClosing) {
    const QPointer<FTPTransfer> alive(&engine);
    const auto ended = [&] { return !alive || windowClosing(); };
    for (const ftpserverlist::FtpServerEntry &entry :
         ftpserverlist::ReadFtpServerList(WebcamApplication)) {
        if (const QString reason = entry.unusableReason(); !reason.isEmpty()) {
            showStatus(TranslateText(QStringLiteral("Server skipped:")) +
                       QStringLiteral(" %1 (%2)").arg(entry.Number).arg(reason));
            continue;
        }
        const bool connected = connectTo(engine, entry);
        if (ended()) return false;
        if (!connected) {
            showStatus(TranslateText(QStringLiteral("Server skipped:")) +
                       QStringLiteral(" %1 (%2)").arg(entry.Number).arg(entry.Address));
            continue;
        }
        engine.SendFile(fileName, fileName);
        if (ended()) return false;
    }
    return true;
}

} // namespace webcam
