// The upload part of a publication run: the published image goes to every usable entry of
// the FTP server list in turn, through the FTP transfer control, whose events the main window
// shows. An entry with a port that is no port or a password this user cannot open is skipped
// with a status text; an entry whose connection failed (also when its folder could not be
// entered, which drops the connection) gets no SendFile; a SendFile that ends without
// Transfered is a failed transfer. Every entry is tried, whatever the one before it did.
#pragma once

#include <QString>
#include <functional>

class FTPTransfer;

namespace webcam {

struct UploadOutcome {
    // False when the control went away during the run or its window is closing (a closing
    // window's Disconnect has cancelled the step under way; the entries after it are not
    // tried).
    bool finished = true;
    // The status text of the run's latest failure; empty when every entry got the file.
    QString failure;
};

UploadOutcome UploadToServers(FTPTransfer &engine, const QString &fileName,
                              const std::function<void(const QString &)> &showStatus,
                              const std::function<bool()> &windowClosing);

} // namespace webcam
