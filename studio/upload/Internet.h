// Module Internet: the studio's FTP upload of a still, in the steps its progress window
// FTPImage drives (connect, upload, disconnect, hang up). The procedures leave their progress
// in UploadProgressText and UploadPercent, which the window polls. Talks to platform/inet for
// the FTP session and platform/dialup for the hang-up.
#pragma once

#include "platform/inet/FtpConnection.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace studio::Internet {

// The latest progress or error text, and the per cent of the file sent.
extern QString UploadProgressText;
extern std::int16_t UploadPercent;

// The session of the current upload (null when none) and the remote file being written. A
// step under way keeps its own hold on the session, so a Disconnect from the events that run
// while it waits ends the step instead of pulling the session from under it.
extern std::shared_ptr<inet::FtpConnection> FtpConnection;
extern std::unique_ptr<inet::FtpRemoteFile> FtpRemoteFile;
// Who opens the data connection; the studio uses active mode.
extern inet::FtpMode FtpConnectMode;

// Every wait for the server lets the program's events run, so the window stays drawn and a
// Cancel (FtpDisconnect) or the program's end stops the step at once.
void FtpConnect(const QString &server, std::int16_t port, const QString &user,
                const QString &password);
// True when the whole file reached the server.
bool FtpUploadFile(const QString &localPath, const QString &remoteName);
void FtpDisconnect();
void ShowInternetError(std::uint32_t code);
// Hangs up the dial-up link the last connection went out through; when no connection told
// which link that was, every dial-up link. Other kinds of links are never touched.
void HangUpDialUp();

} // namespace studio::Internet
